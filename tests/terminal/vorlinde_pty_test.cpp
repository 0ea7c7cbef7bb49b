// The viewer itself in a terminal: started on a pty under libvterm with the terminal
// display, its main menu drawn, a key that works, mouse reports that click its boxes, and
// the terminal given back.

#include "tests/terminal/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace host::terminal::test {
namespace {

// How long a notice stays on the status row.
constexpr int kNoticeMs = 3000;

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

class VorlindePtyTest : public ::testing::Test {
protected:
    VorlindePtyTest() {
        drive_ = ::testing::TempDir() + "vorlinde_drive_" + std::to_string(::getpid());
        std::system(("mkdir -p '" + drive_ + "'").c_str());
    }
    ~VorlindePtyTest() override { std::system(("rm -rf '" + drive_ + "'").c_str()); }
    std::vector<std::string> command() const {
        return {VORLINDE_PROGRAM, "--display=terminal", "--drive", "C=" + drive_};
    }
    std::string drive_;
};

TEST_F(VorlindePtyTest, MainMenuThenExitProgramGivesTheTerminalBack) {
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

TEST_F(VorlindePtyTest, SigtermAtTheMenuGivesTheTerminalBack) {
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

// The main menu's boxes as the viewer draws them on the 80 x 25 screen: a box's text line.
struct MenuBox {
    const char* text;
    int row, column; // of the text line's first character inside the border
};
constexpr MenuBox kExitProgram{"Exit Program", 11, 10};
constexpr MenuBox kShowSequence{"Show Sequence", 11, 55};
constexpr MenuBox kSystemInfo{"System Info", 16, 56};

bool shows(const VtScreen& s, std::string_view text) {
    return whole_screen(s).find(text) != std::string::npos;
}

// The menu drawn to its last row, which the terminal is given last.
bool shows_whole_main_menu(const VtScreen& s) {
    return shows_main_menu(s) && s.text(24, 3, 19) == " Press F1 for Help ";
}

bool same_colour(const VtColour& a, const VtColour& b) {
    return a.kind == b.kind && a.index == b.index && a.rgb == b.rgb;
}

// The bar on a box's text line leaves its selection character (Show Sequence's 'h') in the
// text's colour; off the bar it stands out.
bool bar_on_show_sequence(const VtScreen& s) {
    const int row = kShowSequence.row, h = kShowSequence.column + 1;
    return s.text(row, kShowSequence.column, 13) == "Show Sequence" &&
           same_colour(s.cell(row, h).fg, s.cell(row, h - 1).fg);
}

TEST_F(VorlindePtyTest, AClickOnAMenuEntryRunsItAndOneBesideTheEntriesDoesNothing) {
    struct Case {
        const char* what;
        int row, column;                            // the cell clicked
        const char* then;                           // keys typed after the click
        std::function<bool(const VtScreen&)> shown; // what the screen shows then
    };
    const Case cases[] = {
        {"Show Sequence", kShowSequence.row, kShowSequence.column + 6, "",
         [](const VtScreen& s) { return shows(s, "Sequence directory does not exist."); }},
        {"System Info", kSystemInfo.row, kSystemInfo.column + 10, "",
         [](const VtScreen& s) { return shows(s, "System Information"); }},
        // Nothing runs and the bar stays on Show Picture: Right moves it one box on.
        {"beside the entries", 3, 3, "\x1b[C", bar_on_show_sequence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession pty(command(), 25, 80, {"COLORTERM=truecolor"});
        ASSERT_TRUE(pty.wait_until(shows_whole_main_menu)) << whole_screen(pty.screen());
        ASSERT_FALSE(bar_on_show_sequence(pty.screen()));
        std::string before = whole_screen(pty.screen());
        std::string report = pty.click(c.row, c.column);
        // Reports of the SGR form, as the viewer asked for them.
        std::string sgr =
            "\x1b[<0;" + std::to_string(c.column + 1) + ";" + std::to_string(c.row + 1);
        EXPECT_NE(report.find(sgr + "M"), std::string::npos) << report;
        EXPECT_NE(report.find(sgr + "m"), std::string::npos) << report;
        pty.send(c.then);
        EXPECT_TRUE(pty.wait_until(c.shown)) << whole_screen(pty.screen());
        if (*c.then) {
            EXPECT_EQ(whole_screen(pty.screen()), before);
        }
        pty.send("\x1d"); // quit
        ASSERT_TRUE(pty.wait_exit());
    }
}

TEST_F(VorlindePtyTest, AClickOnExitProgramEndsTheViewer) {
    PtySession pty(command(), 25, 80);
    ASSERT_TRUE(pty.wait_until(shows_whole_main_menu)) << whole_screen(pty.screen());
    ASSERT_EQ(pty.screen().text(kExitProgram.row, kExitProgram.column, 12), kExitProgram.text);
    EXPECT_FALSE(pty.click(kExitProgram.row, kExitProgram.column + 4).empty());
    auto status = pty.wait_exit();
    ASSERT_TRUE(status) << "the click did not end the viewer";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(pty.screen().alt_screen());
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(VorlindePtyTest, ScreenshotKeyWritesWhatAScriptsShotWrites) {
    std::string pictures = drive_ + "/shots";
    std::filesystem::create_directories(pictures);
    PtySession pty(command(), 26, 80, {"COLORTERM=truecolor", "XDG_PICTURES_DIR=" + pictures});
    ASSERT_TRUE(pty.wait_until(shows_main_menu)) << whole_screen(pty.screen());
    pty.send("\x1b[23~"); // F11
    // The notice on the status row names the file.
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) {
        return s.text(25, 0, 11) == "Screenshot ";
    })) << pty.screen().text(25, 0, 80);
    std::string shown = pty.screen().text(25, 11, 69);
    shown.erase(shown.find_last_not_of(' ') + 1);
    pty.send("\x1d"); // quit
    ASSERT_TRUE(pty.wait_exit());
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(pictures))
        files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].string().substr(0, shown.size()), shown);
    EXPECT_EQ(files[0].extension(), ".png");

    // The same screen through a script's shot, with nothing shown.
    std::string script = drive_ + "/shot.txt", reference = drive_ + "/reference.png";
    std::ofstream(script) << "shot " << reference << "\n";
    std::string cmd = std::string("'") + VORLINDE_PROGRAM + "' --display=none --drive C='" +
                      drive_ + "' --script '" + script + "' >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    std::string got = file_bytes(files[0].string()), want = file_bytes(reference);
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(got == want) << "the screenshot differs from the shot";
}

TEST_F(VorlindePtyTest, StatusRowShowsTheFloppyDisksAndTheNextAfterF12) {
    std::filesystem::create_directories(drive_ + "/disk1");
    std::filesystem::create_directories(drive_ + "/disk2");
    std::vector<std::string> args = command();
    for (const char* disk : {"/disk1", "/disk2"}) {
        args.push_back("--drive");
        args.push_back("A=" + drive_ + disk);
    }
    PtySession pty(args, 27, 80);
    ASSERT_TRUE(pty.wait_until(shows_main_menu)) << whole_screen(pty.screen());
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) {
        return s.text(26, 0, 25) == "A: disk 1 of 2, F12 next ";
    })) << pty.screen().text(26, 0, 80);
    auto pc_screen = [&] {
        // 80 x 25, centred in 26 rows above the status row: rows 1 to 25.
        std::string rows;
        for (int row = 1; row <= 25; ++row)
            rows += pty.screen().text(row, 0, 80) + "\n";
        return rows;
    };
    std::string before = pc_screen();
    pty.send("\x1b[24~"); // F12
    // A notice for a few seconds, then the drive's line again.
    EXPECT_TRUE(pty.wait_until([](const VtScreen& s) {
        return s.text(26, 0, 16) == "A: disk 2 of 2  ";
    })) << pty.screen().text(26, 0, 80);
    EXPECT_TRUE(pty.wait_until(
        [](const VtScreen& s) { return s.text(26, 0, 24) == "A: disk 2 of 2, F12 next"; },
        kNoticeMs + 2000))
        << pty.screen().text(26, 0, 80);
    // The PC's screen above is untouched by it.
    EXPECT_EQ(pc_screen(), before);
    pty.send("\x1d");
    ASSERT_TRUE(pty.wait_exit());
}

} // namespace
} // namespace host::terminal::test
