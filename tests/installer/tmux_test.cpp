// The two-disk install in a real terminal: the launcher's terminal display inside tmux,
// keys sent as a user types them, the screen read back from the pane.

#include "tests/installer/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace installer::testing {
namespace {

namespace fs = std::filesystem;

// Inside single quotes the shell takes each character literally, except the single quote itself.
// That one closes the quoting, adds an escaped quote and opens it again, so it's becomes
// 'it'\''s'. The result can be quoted once more, as the test does with a command that already
// holds quoted paths.
std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives the command's standard output only. The exit status is dropped, and an empty string also
// stands for a popen that failed.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// One tmux server of our own, so that no user session is touched.
class Tmux {
public:
    explicit Tmux(const fs::path& dir) : socket_((dir / "tmux.sock").string()) {}
    // Ends the server together with its session, whose shell may still be in its final sleep.
    ~Tmux() { std::system((base() + " kill-server >/dev/null 2>&1").c_str()); }

    // The empty configuration keeps the user's tmux settings out, -d lets the session run without
    // a terminal attached, and the fixed 80 by 25 size keeps the screen layout the same on each
    // run. The command is quoted so that it reaches tmux as one argument.
    bool start(const std::string& command) {
        return std::system((base() + " -f /dev/null new-session -d -s install -x 80 -y 25 " +
                            shell_quoted(command))
                               .c_str()) == 0;
    }
    // The argument goes to the shell unquoted, so it should hold plain tmux key names such as F12
    // or Enter.
    void keys(const std::string& keys) {
        std::system((base() + " send-keys -t install " + keys).c_str());
    }
    std::string pane() { return output_of(base() + " capture-pane -p -t install"); }
    // The pane once it shows `text`; what it shows when it never does within the time.
    std::string wait_for(const std::string& text) {
        std::string shown;
        // 200 tries with 50 ms between them make about ten seconds, plus the time the captures
        // take.
        for (int i = 0; i < 200; ++i) {
            shown = pane();
            if (shown.find(text) != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return shown;
    }

private:
    std::string base() const { return "tmux -S " + shell_quoted(socket_); }
    std::string socket_;
};

// Waits for content, not for mere existence: the shell creates a redirected file before the
// command writes to it, so an empty one counts as not ready.
bool wait_for_file(const fs::path& file) {
    for (int i = 0; i < 200; ++i) {
        if (!read_file(file).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(InstallInTerminal, TwoDisksWithPauseInTmux) {
    if (std::system("tmux -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed";
    TempDir disk1, disk2, c, work;
    write_file(disk1.path() / "install.001",
               "TITLE Install\r\nDIRECTORY MAIN C:\\PROG\r\nSUBDIRECTORY MAIN PICS\r\n"
               "FILE MAIN PROG.EXE\r\nFILE MAIN PICS\\EARTH.IFF\r\n\r\n"
               "MESSAGE Please have disk 2 ready.\r\nDISK 2\r\n");
    write_file(disk1.path() / "PROG.EXE", "MZ program");
    // Lies in the root of the disk although the script says PICS\EARTH.IFF: the source is the name
    // after the last backslash, while the target keeps the directory.
    write_file(disk1.path() / "EARTH.IFF", "FORM earth");
    write_file(disk2.path() / "install.002",
               "FILE MAIN PROG.HLP\r\nCHDIR MAIN\r\nMESSAGE Installation complete.\r\nPAUSE\r\n");
    write_file(disk2.path() / "PROG.HLP", "help text");
    fs::path w = work.path();
    // The exit status and stderr go to files because the pane belongs to the display. The
    // semicolon before echo records the status of a failed run too, and the closing sleep keeps
    // the pane open so that it can be read after the launcher has ended.
    std::string run = "cd " + shell_quoted(disk1.path().string()) + " && TERM=xterm-256color " +
                      shell_quoted(VORLINDE_INSTALL_BINARY) +
                      " --display=terminal --drive A=" + shell_quoted(disk1.path().string()) +
                      " --drive A=" + shell_quoted(disk2.path().string()) +
                      " --drive C=" + shell_quoted(c.path().string()) + " --cwd-file " +
                      shell_quoted((w / "cwd").string()) + " 2>" +
                      shell_quoted((w / "stderr").string()) + "; echo $? >" +
                      shell_quoted((w / "status").string()) + "; exec sleep 60";

    // Declared after the temporary directories and so destroyed before them, while the socket's
    // directory is still there.
    Tmux tmux(w);
    ASSERT_TRUE(tmux.start("sh -c " + shell_quoted(run)));
    std::string at_disk = tmux.wait_for("Please insert disk 2");
    // The wait for the status file runs only when the prompt never showed. A status then means
    // that the launcher has ended, and its stderr decides between a skip and a failure. With no
    // status either, the assertion below fails and prints the pane.
    if (at_disk.find("Please insert disk 2") == std::string::npos && wait_for_file(w / "status")) {
        std::string why = read_file(w / "stderr");
        if (why.find("display") != std::string::npos || why.find("terminal") != std::string::npos)
            GTEST_SKIP() << "the launcher's terminal display is not available: " << why;
        FAIL() << "the installer ended early: " << why << "\npane:\n" << at_disk;
    }
    ASSERT_NE(at_disk.find("Please insert disk 2"), std::string::npos) << at_disk;
    EXPECT_NE(at_disk.find("Program Install"), std::string::npos) << at_disk;
    EXPECT_NE(at_disk.find(" Install "), std::string::npos) << at_disk;
    EXPECT_NE(at_disk.find("Copying PICS\\EARTH.IFF to C:\\PROG"), std::string::npos) << at_disk;

    // The script continues on the second disk from here: PROG.HLP, expected on the next screen,
    // exists only there.
    tmux.keys("F12");
    tmux.keys("Enter");
    std::string at_pause = tmux.wait_for("Press any key to continue.");
    ASSERT_NE(at_pause.find("Press any key to continue."), std::string::npos) << at_pause;
    EXPECT_NE(at_pause.find("Copying PROG.HLP to C:\\PROG"), std::string::npos) << at_pause;
    EXPECT_NE(at_pause.find("Installation complete."), std::string::npos) << at_pause;

    tmux.keys("Space");
    // The status is written after the launcher has exited, so the files checked below are complete
    // by then.
    ASSERT_TRUE(wait_for_file(w / "status")) << tmux.pane();
    EXPECT_EQ(read_file(w / "status"), "0\n") << read_file(w / "stderr");
    // The terminal is given back: the install screen is gone from the pane.
    std::string after = tmux.pane();
    EXPECT_EQ(after.find("Program Install"), std::string::npos) << after;
    // Comparing the whole tree also catches stray files, such as a script copied along with the
    // program.
    EXPECT_EQ(tree(c.path()),
              (std::vector<std::string>{"PROG/", "PROG/PICS/", "PROG/PICS/EARTH.IFF",
                                        "PROG/PROG.EXE", "PROG/PROG.HLP"}));
    EXPECT_EQ(read_file(c.path() / "PROG/PROG.HLP"), "help text");
    std::string cwd = read_file(w / "cwd");
    ASSERT_FALSE(cwd.empty());
    // Cuts the last character, the line end after the path; the check for an empty string above
    // keeps size() - 1 from wrapping around. canonical() resolves symbolic links, so a temporary
    // directory reached through one still compares equal.
    EXPECT_EQ(fs::canonical(cwd.substr(0, cwd.size() - 1)), fs::canonical(c.path() / "PROG"));
}

} // namespace
} // namespace installer::testing
