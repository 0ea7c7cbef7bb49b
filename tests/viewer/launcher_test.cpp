// The launcher's own errors end the session with status 2 and a message, whatever the
// program would have done.

#include "session.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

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
        ASSERT_FALSE(cwd.empty()) << k.start;
        cwd.pop_back();
        EXPECT_EQ(fs::canonical(cwd), fs::canonical(k.ends_in)) << k.start;
    }
}

} // namespace
