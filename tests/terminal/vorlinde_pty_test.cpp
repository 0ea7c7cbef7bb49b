// The viewer itself in a terminal: started on a pty under libvterm with the terminal
// display, its main menu drawn, a key that works, mouse reports that click its boxes, and
// the terminal given back.

#include "tests/terminal/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

// A cell of the terminal.
struct Cell {
    int row, column;
};

// The terminal's text, `rows` by `columns`, a line each.
std::string terminal_text(const VtScreen& s, int rows, int columns) {
    std::string out;
    for (int row = 0; row < rows; ++row)
        out += s.text(row, 0, columns) + "\n";
    return out;
}

// Where `text` (one line) first shows in the terminal's `rows` by `columns`.
std::optional<Cell> find_text(const VtScreen& s, int rows, int columns, std::string_view text) {
    int cells = 0;
    for (char ch : text)
        cells += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column + cells <= columns; ++column)
            if (s.text(row, column, cells) == text)
                return Cell{row, column};
    return std::nullopt;
}

bool same_colour(const VtColour& a, const VtColour& b) {
    return a.kind == b.kind && a.index == b.index && a.rgb == b.rgb;
}

TEST_F(VorlindePtyTest, AClickOnAMenuEntryRunsItAndOneBesideTheEntriesDoesNothing) {
    struct Case {
        const char* what;
        int rows, columns;  // of the terminal: the PC's screen is centred in a larger one
        const char* anchor; // text the click is placed from
        Cell from_anchor;   // the cell clicked, from the anchor's first
        const char* then;   // keys typed after the click
        const char* shown;  // text that shows then; nullptr: the bar has moved by Right
    };
    const Case cases[] = {
        {"Show Sequence",
         25,
         80,
         "Show Sequence",
         {0, 6},
         "",
         "Sequence directory does not exist."},
        {"System Info, the screen centred",
         30,
         90,
         "System Info",
         {0, 10},
         "",
         "System Information"},
        // Nothing runs and the bar stays on Show Picture: Right moves it one box on.
        {"beside the entries", 30, 90, "╔", {3, 3}, "\x1b[C", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtySession pty(command(), c.rows, c.columns, {"COLORTERM=truecolor"});
        const VtScreen& screen = pty.screen();
        // The bar on a box's text line leaves its selection character (Show Sequence's 'h')
        // in the text's colour; off the bar it stands out.
        auto bar_on_show_sequence = [&](const VtScreen& s) {
            auto at = find_text(s, c.rows, c.columns, "Show Sequence");
            return at &&
                   same_colour(s.cell(at->row, at->column + 1).fg, s.cell(at->row, at->column).fg);
        };
        // The menu's bottom row is the last the terminal is given.
        ASSERT_TRUE(pty.wait_until([&](const VtScreen& s) {
            return find_text(s, c.rows, c.columns, "Press F1 for Help").has_value();
        })) << terminal_text(screen, c.rows, c.columns);
        ASSERT_FALSE(bar_on_show_sequence(screen));
        auto anchor = find_text(screen, c.rows, c.columns, c.anchor);
        ASSERT_TRUE(anchor) << terminal_text(screen, c.rows, c.columns);
        const Cell at{anchor->row + c.from_anchor.row, anchor->column + c.from_anchor.column};
        std::string before = terminal_text(screen, c.rows, c.columns);

        std::string report = pty.click(at.row, at.column);
        // Reports of the SGR form, as the viewer asked for them.
        std::string sgr =
            "\x1b[<0;" + std::to_string(at.column + 1) + ";" + std::to_string(at.row + 1);
        EXPECT_NE(report.find(sgr + "M"), std::string::npos) << report;
        EXPECT_NE(report.find(sgr + "m"), std::string::npos) << report;
        pty.send(c.then);
        if (c.shown) {
            EXPECT_TRUE(pty.wait_until([&](const VtScreen& s) {
                return find_text(s, c.rows, c.columns, c.shown).has_value();
            })) << terminal_text(screen, c.rows, c.columns);
        } else {
            EXPECT_TRUE(pty.wait_until(bar_on_show_sequence))
                << terminal_text(screen, c.rows, c.columns);
            EXPECT_EQ(terminal_text(screen, c.rows, c.columns), before);
        }
        pty.send("\x1d"); // quit
        ASSERT_TRUE(pty.wait_exit());
    }
}

TEST_F(VorlindePtyTest, AClickOnExitProgramEndsTheViewer) {
    PtySession pty(command(), 25, 80);
    std::optional<Cell> exit;
    ASSERT_TRUE(pty.wait_until([&](const VtScreen& s) {
        exit = find_text(s, 25, 80, "Exit Program");
        return exit && find_text(s, 25, 80, "Press F1 for Help");
    })) << whole_screen(pty.screen());
    EXPECT_FALSE(pty.click(exit->row, exit->column + 4).empty());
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
