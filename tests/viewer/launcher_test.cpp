// The launcher's own errors end the session with status 2 and a message, whatever the
// program would have done.

#include "session.h"
#include "tests/viewer/picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Runs the launcher with scratch directories as its drives, feeds it a key script and judges it
// from outside: by exit status, error text, captured screens and files on the host. Scripts that
// should end well close with the x key, which gives status 0, while refused arguments or script
// lines give status 2. The later tests follow paths both ways, from host names to DOS names and
// back, and check that a picture directory is left as it was.
TEST(Launcher, ItsOwnErrorsGiveStatusTwoWithAMessage) {
    test::Session session;
    std::string drive = "C=" + session.dir().string();
    std::filesystem::create_directories(session.dir() / "PICS");
    const struct {
        std::vector<std::string> args;
        std::string script;
        std::string message;
    } cases[] = {
        {{"--drive", drive, "--cwd", "C:\\NOPE"}, "", "--cwd C:\\NOPE: path not found"},
        {{"--drive", drive}, "screen /nonexistent/dir/x.txt\nkey x\n", "cannot write"},
        {{"--drive", drive}, "key Hyper\n", "line 1: unknown key"},
        {{"--drive", drive, "--adapter", "tga"}, "", "unknown adapter"},
        {{"--drive", "C=/nonexistent/drive"}, "", "is not a directory"},
    };
    for (const auto& c : cases) {
        auto r = session.run(VORLINDE_BIN, c.args, c.script);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // A directory that is there is fine, in any letter case.
    auto r = session.run(VORLINDE_BIN, {"--drive", drive, "--cwd", "c:\\pics"}, "key x\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Started from a host directory that drive C: shows, the viewer starts in that DOS
// directory; from anywhere else, at C:\ as always.
TEST(Launcher, StartsInTheDosDirectoryOfTheHostOne) {
    test::Session session;
    namespace fs = std::filesystem;
    const fs::path c = session.dir() / "c";
    // Spaces and length rule this out as a plain DOS name, so the case also covers the way back
    // from a short alias to the host name.
    fs::create_directories(c / "VORLINDE" / "Long Name Here");
    fs::create_directories(session.dir() / "elsewhere");
    const struct {
        fs::path start;
        fs::path ends_in;
    } cases[] = {
        {c, c},
        {c / "VORLINDE", c / "VORLINDE"},
        {c / "VORLINDE" / "Long Name Here", c / "VORLINDE" / "Long Name Here"},
        {session.dir() / "elsewhere", c},
    };
    for (const auto& k : cases) {
        session.host_directory = k.start;
        const fs::path cwd_file = session.dir() / "cwd.txt";
        auto r =
            session.run(VORLINDE_BIN,
                        {"--drive", "C=" + c.string(), "--cwd-file", cwd_file.string()}, "key x\n");
        EXPECT_EQ(r.status, 0) << r.err;
        std::string cwd = test::read_file(cwd_file);
        // pop_back on an empty string is undefined, so an empty file must stop the test here; the
        // character dropped next is the line end after the path.
        ASSERT_FALSE(cwd.empty()) << k.start;
        cwd.pop_back();
        // canonical resolves symbolic links, so two spellings of one directory, as with a linked
        // temporary directory, compare equal.
        EXPECT_EQ(fs::canonical(cwd), fs::canonical(k.ends_in)) << k.start;
    }
}

// `vorlinde DIR` lists the directory as P:\PICTURE; `vorlinde FILE` shows that picture at
// once, as choosing it from the list does; neither writes to the directory.
TEST(Launcher, OpensAHostDirectoryOrPictureReadOnly) {
    test::Session session;
    namespace fs = std::filesystem;
    const fs::path pictures = session.dir() / "My Pictures";
    fs::create_directories(pictures / "older");
    test::write_ilbm(test::make_test_picture(320, 200), pictures / "b.iff");
    test::write_ilbm(test::make_test_picture(640, 350), pictures / "a long name.iff");
    test::write_ilbm(test::make_test_picture(640, 480), pictures / "C.IFF");
    // Paths with their write times show a file added, removed, renamed or rewritten. The directory
    // itself is added by hand because the iterator gives only what is inside it, and the list is
    // sorted because iteration order is unspecified.
    auto snapshot = [&] {
        std::vector<std::pair<std::string, fs::file_time_type>> out;
        for (const auto& e : fs::recursive_directory_iterator(pictures))
            out.emplace_back(e.path().string(), fs::last_write_time(e.path()));
        out.emplace_back(pictures.string(), fs::last_write_time(pictures));
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = snapshot();
    const std::string c = "C=" + (session.dir() / "c").string();
    fs::create_directories(session.dir() / "c");

    auto listed =
        session.run(VORLINDE_BIN, {"--drive", c, pictures.string()},
                    "screen @\nkey Down x3\nkey Enter\nshot " +
                        (session.dir() / "chosen.png").string() + "\nkey Esc\nkey Esc\nkey x\n");
    EXPECT_EQ(listed.status, 0) << listed.err;
    ASSERT_EQ(listed.screens.size(), 1u);
    const std::string& list = listed.raw_screens[0];
    EXPECT_NE(list.find("P:\\PICTURE"), std::string::npos) << list;
    // Host names appear in DOS form: upper case, and a long name without its spaces, cut to six
    // letters plus ~1.
    for (const char* entry : {"<parent>\\", "OLDER\\", "ALONGN~1.IFF", "B.IFF", "C.IFF"})
        EXPECT_NE(list.find(entry), std::string::npos) << entry << "\n" << list;

    auto shown = session.run(VORLINDE_BIN, {"--drive", c, (pictures / "B.IFF").string()},
                             "screen @\nshot " + (session.dir() / "direct.png").string() +
                                 "\nkey Esc\nkey Esc\nkey x\n");
    // Where host names ignore case, B.IFF would exist and status 2 could not be expected, so the
    // test stops here.
    ASSERT_FALSE(fs::exists(pictures / "B.IFF")) << "the test means b.iff";
    EXPECT_EQ(shown.status, 2) << "a file that is not there";
    shown = session.run(VORLINDE_BIN, {"--drive", c, (pictures / "b.iff").string()},
                        "screen @\nshot " + (session.dir() / "direct.png").string() +
                            "\nkey Esc\nkey Esc\nkey x\n");
    EXPECT_EQ(shown.status, 0) << shown.err;
    ASSERT_EQ(shown.screens.size(), 1u);
    EXPECT_EQ(shown.screens[0].mode, "mode 0Dh");
    const test::RgbImage direct = test::read_png(session.dir() / "direct.png");
    const test::RgbImage chosen = test::read_png(session.dir() / "chosen.png");
    // Only b.iff is 320 wide; the other two are 640, so the width shows which picture opened.
    EXPECT_EQ(direct.width, 320);
    EXPECT_TRUE(direct.pixels == chosen.pixels);

    EXPECT_EQ(snapshot(), before);
    // rfind from position 0 can match only at the start of the name, so this is a prefix test.
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_EQ(e.path().filename().string().rfind("vorlinde-mount-", 0), std::string::npos)
            << "left behind: " << e.path();

    // The installer takes no such argument; two of them are one too many.
    auto refused = session.run(VORLINDE_INSTALL_BIN, {pictures.string()}, "");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("takes no arguments"), std::string::npos) << refused.err;
    refused = session.run(VORLINDE_BIN, {pictures.string(), pictures.string()}, "");
    EXPECT_EQ(refused.status, 2);
}

} // namespace
