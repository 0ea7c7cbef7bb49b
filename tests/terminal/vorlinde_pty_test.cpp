// The viewer itself in a terminal: started on a pty under libvterm with the terminal
// display, its main menu drawn, a key that works, and the terminal given back.

#include "tests/terminal/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace host::terminal::test {
namespace {

bool shows_main_menu(const VtScreen& s) {
    if (!s.alt_screen())
        return false;
    for (int row = 0; row < 25; ++row) {
        std::string line = s.text(row, 0, 80);
        if (line.find("Show Picture") != std::string::npos)
            return true;
    }
    return false;
}

std::string whole_screen(const VtScreen& s) {
    std::string out;
    for (int row = 0; row < 25; ++row)
        out += s.text(row, 0, 80) + "\n";
    return out;
}

class VorlindePty : public ::testing::Test {
protected:
    VorlindePty() {
        drive_ = ::testing::TempDir() + "vorlinde_drive_" + std::to_string(::getpid());
        std::system(("mkdir -p '" + drive_ + "'").c_str());
    }
    ~VorlindePty() override { std::system(("rm -rf '" + drive_ + "'").c_str()); }
    std::vector<std::string> command() const {
        return {VORLINDE_PROGRAM, "--display=terminal", "--drive", "C=" + drive_};
    }
    std::string drive_;
};

TEST_F(VorlindePty, MainMenuThenExitProgramGivesTheTerminalBack) {
    PtySession pty(command(), 25, 80, {"COLORTERM=truecolor"});
    ASSERT_TRUE(pty.wait_until(shows_main_menu)) << whole_screen(pty.screen()) << pty.output();
    EXPECT_NE(whole_screen(pty.screen()).find("Vorlinde-PC"), std::string::npos)
        << whole_screen(pty.screen());
    pty.send("x"); // Exit Program's selection character
    auto status = pty.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(pty.screen().alt_screen());
    EXPECT_TRUE(pty.screen().cursor_visible());
    EXPECT_TRUE(same_line_settings(pty.line_settings(), pty.initial_line_settings()));
}

TEST_F(VorlindePty, SigtermAtTheMenuGivesTheTerminalBack) {
    PtySession pty(command(), 25, 80);
    ASSERT_TRUE(pty.wait_until(shows_main_menu)) << whole_screen(pty.screen()) << pty.output();
    pty.send("\x1b[B"); // a key the menu takes (Down)
    pty.signal(SIGTERM);
    auto status = pty.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
    EXPECT_FALSE(pty.screen().alt_screen());
    EXPECT_TRUE(pty.screen().cursor_visible());
    EXPECT_TRUE(same_line_settings(pty.line_settings(), pty.initial_line_settings()));
}

} // namespace
} // namespace host::terminal::test
