// The installed programs and data, used from the install prefix alone: what a user gets from
// `cmake --install` or the Debian package.

#include "session.h"
#include "tests/viewer/picture_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives the command's exit status, or -1 if it did not exit normally, for instance when a signal
// ended it. The text goes through the shell, so callers quote each path they put in.
int run(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Installs once for the whole suite into a temporary directory that its tests share, since an
// install for each test would only repeat the same work.
class InstalledTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps two runs at the same time apart. Ids are reused, so anything left
        // under this name is removed before the install.
        root_ = new fs::path(fs::temp_directory_path() /
                             ("vorlinde-installed-" + std::to_string(::getpid())));
        fs::remove_all(*root_);
        fs::create_directories(*root_);
        const fs::path prefix = *root_ / "usr";
        // The status is kept rather than asserted, so that SetUp can fail each test and show the
        // install log. The log lies beside the prefix, not in it.
        install_status_ = run("cmake --install " + test::shell_quote(VORLINDE_BUILD_DIR) +
                              " --prefix " + test::shell_quote(prefix.string()) + " >" +
                              test::shell_quote((*root_ / "install.log").string()) + " 2>&1");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code form does not throw, so a failed clean-up cannot upset the end of the
        // suite.
        fs::remove_all(*root_, ec);
        delete root_;
    }
    void SetUp() override {
        // Stops the test before its body, which would otherwise report missing files instead of
        // the failed install.
        ASSERT_EQ(install_status_, 0) << test::read_file(*root_ / "install.log");
    }

    static fs::path prefix() { return *root_ / "usr"; }
    static fs::path root() { return *root_; }

    // Set by SetUpTestSuite and deleted by TearDownTestSuite; prefix() and root() may be called
    // only between the two.
    static inline fs::path* root_ = nullptr;
    // Stays -1 until the install has run, so it cannot be mistaken for success.
    static inline int install_status_ = -1;
};

TEST_F(InstalledTest, PutsEachPartWhereTheFilesystemLayoutSays) {
    for (const char* path : {
             "bin/vorlinde",
             "bin/vorlinde-install",
             "bin/ilbm2png",
             "bin/png2ilbm",
             "share/man/man1/vorlinde.1.gz",
             "share/man/man1/vorlinde-install.1.gz",
             "share/man/man1/ilbm2png.1.gz",
             "share/man/man1/png2ilbm.1.gz",
             "share/applications/vorlinde.desktop",
             "share/icons/hicolor/48x48/apps/vorlinde.png",
             "share/doc/vorlinde/README.md",
             "share/doc/vorlinde/copyright",
             "share/doc/vorlinde/changelog.gz",
             "share/vorlinde/demo/drive/PICTURE/BANNER.IFF",
             "share/vorlinde/demo/disks/DISK1/install.001",
             "share/vorlinde/demo/disks/DISK2/install.002",
         })
        EXPECT_TRUE(fs::is_regular_file(prefix() / path)) << path;
    // Data is read-only to the programs: nothing executable under share/.
    for (const auto& entry : fs::recursive_directory_iterator(prefix() / "share")) {
        // Directories are skipped because they need the execute bit to be entered.
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.status().permissions() & fs::perms::owner_exec, fs::perms::none)
                << entry.path();
        }
    }
    // The validator has to be on the PATH; if the shell cannot find it, the status is 127 and the
    // check fails.
    EXPECT_EQ(run("desktop-file-validate " +
                  test::shell_quote((prefix() / "share/applications/vorlinde.desktop").string())),
              0);
}

TEST_F(InstalledTest, ProgramsAnswerAndManPagesRenderWithoutWarnings) {
    const fs::path out = root() / "out.txt";
    for (const char* program : {"vorlinde", "vorlinde-install"}) {
        ASSERT_EQ(run(test::shell_quote((prefix() / "bin" / program).string()) + " --version >" +
                      test::shell_quote(out.string())),
                  0);
        // The whole output is compared, so an extra line fails as well as a wrong version.
        EXPECT_EQ(test::read_file(out),
                  std::string(program) + " (Vorlinde-PC) " + VORLINDE_VERSION + "\n");
    }
    for (const char* page : {"vorlinde", "vorlinde-install", "ilbm2png", "png2ilbm"}) {
        const std::string file = test::shell_quote(
            (prefix() / "share/man/man1" / (std::string(page) + ".1.gz")).string());
        // Warnings get a file of their own, because man may print them and still exit with 0.
        const fs::path warnings = root() / "warnings.txt";
        // -l formats the given file instead of searching the installed manuals, and MANWIDTH keeps
        // the line width the same on any terminal.
        EXPECT_EQ(run("MANWIDTH=80 man --warnings -l " + file + " >" +
                      test::shell_quote(out.string()) + " 2>" +
                      test::shell_quote(warnings.string())),
                  0)
            << page;
        EXPECT_EQ(test::read_file(warnings), "") << page;
        EXPECT_NE(test::read_file(out).find("NAME"), std::string::npos) << page;
        // The whatis database reads the NAME line.
        EXPECT_EQ(run("lexgrog " + file + " >/dev/null"), 0) << page;
    }
}

// The path the README describes: install the demo from its two disks, go to the installed
// directory, and the viewer shows a picture from its list.
TEST_F(InstalledTest, DemoInstallsThenTheViewerShowsItsPictures) {
    const fs::path data = root() / "data"; // a fresh XDG data home: drive C: is new
    const fs::path disks = prefix() / "share/vorlinde/demo/disks";
    const fs::path cwd_file = root() / "cwd.txt";
    test::Session session;
    // The drive options below use relative paths: "." is DISK1 and "../DISK2" the directory next
    // to it.
    session.host_directory = disks / "DISK1";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Two mappings for A: make one drive with two disks, and "disk A" in the script changes to the
    // second between the Enter keys.
    auto installed =
        session.run((prefix() / "bin/vorlinde-install").string(),
                    {"--drive", "A=.", "--drive", "A=../DISK2", "--cwd-file", cwd_file.string()},
                    "key Enter\ndisk A\nkey Enter\nkey Enter\n");
    ASSERT_EQ(installed.status, 0) << installed.err;
    std::string cwd = test::read_file(cwd_file);
    // pop_back on an empty string is undefined, so an empty file has to stop the test here.
    ASSERT_FALSE(cwd.empty());
    // Drops the line break that ends the file, leaving the bare path.
    cwd.pop_back();
    const fs::path drive_c = data / "vorlinde/drive_c";
    // Both sides are made canonical, so a symbolic link in the temporary path does not make equal
    // directories look different.
    EXPECT_EQ(fs::canonical(cwd), fs::canonical(drive_c / "VORLINDE"));

    // From there, with no options at all: Show Picture, B for BANNER.IFF.
    session.host_directory = cwd;
    const fs::path shot = root() / "banner.png";
    auto viewed =
        session.run((prefix() / "bin/vorlinde").string(), {},
                    "key S\nkey B\nkey Enter\nshot " + shot.string() + "\nkey Esc\nkey x\n");
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(viewed.status, 0) << viewed.err;

    // The expected picture comes from the installed converter, run on the copy of the file that
    // the demo put on drive C:.
    const fs::path reference = root() / "reference.png";
    ASSERT_EQ(run(test::shell_quote((prefix() / "bin/ilbm2png").string()) + " " +
                  test::shell_quote((drive_c / "PICTURE/BANNER.IFF").string()) + " " +
                  test::shell_quote(reference.string())),
              0);
    const test::RgbImage want = test::read_png(reference);
    const test::RgbImage got = test::read_png(shot);
    // The sizes must agree first, as the loop reads both images by the reference's coordinates.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int wrong = 0;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            const test::Rgb c = want.at(x, y);
            // The screenshot holds colours as they come out of the DAC, so the reference colours
            // are put through the same step before they are compared.
            const test::Rgb dac{test::through_dac(c.r), test::through_dac(c.g),
                                test::through_dac(c.b)};
            // The count goes up only for a differing pixel, and the limit of three keeps a wholly
            // wrong picture from flooding the log.
            if (!(got.at(x, y) == dac) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
        }
    }
}

} // namespace
