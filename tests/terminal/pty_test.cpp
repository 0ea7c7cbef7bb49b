#include "host/terminal/terminal_console.h"
#include "tests/terminal/pty_session.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace host::terminal::test {
namespace {

std::string log_path(const std::string& name) {
    return ::testing::TempDir() + "terminal_pty_" + name + "_" + std::to_string(::getpid()) +
           ".log";
}

std::string read_log(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test program's first frame, whole: it may reach the terminal in several reads.
bool shows_title(const VtScreen& s) {
    return s.alt_screen() && s.mouse_mode() == VTERM_PROP_MOUSE_MOVE &&
           s.text(0, 0, 13) == "Terminal test" && s.text(24, 60, 19) == "bottom right corner";
}

// After the program is gone: main screen, cursor shown, line settings as before.
void expect_terminal_given_back(PtySession& pty) {
    EXPECT_FALSE(pty.screen().alt_screen()) << "still on the alternate screen";
    EXPECT_TRUE(pty.screen().cursor_visible()) << "cursor left hidden";
    EXPECT_EQ(pty.screen().mouse_mode(), VTERM_PROP_MOUSE_NONE) << "mouse reports left on";
    EXPECT_TRUE(same_line_settings(pty.line_settings(), pty.initial_line_settings()))
        << "line settings not restored";
}

TEST(TerminalPty, KeysArriveAndNormalExitGivesTheTerminalBack) {
    std::string log = log_path("keys");
    PtySession pty({TERMINAL_PTY_PROGRAM, "keys", log}, 25, 80, {"COLORTERM=truecolor"});
    ASSERT_TRUE(pty.wait_until(shows_title)) << pty.output();
    EXPECT_EQ(pty.screen().text(24, 60, 19), "bottom right corner");
    // Up, a, Alt+F1, LF as Ctrl+Enter, Ctrl+C (a key, not a signal), kitty's Ctrl+Enter.
    // Each key is drawn by the program; waiting for it paces the keys.
    struct Press {
        const char* bytes;
        const char* shown;
    };
    for (Press p : {Press{"\x1b[A", "4800"}, Press{"a", "1E61"}, Press{"\x1b[1;3P", "6800"},
                    Press{"\n", "1C0A"}, Press{"\x03", "2E03"}, Press{"\x1b[13;5u", "1C0A"}}) {
        pty.send(p.bytes);
        ASSERT_TRUE(pty.wait_until([&](const VtScreen& s) { return s.text(2, 0, 4) == p.shown; }))
            << "key " << p.shown << "; log: " << read_log(log);
        pty.send(" "); // a different key between, so that repeated codes show
        ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return s.text(2, 0, 4) == "3920"; }));
    }
    pty.send("\x1b"); // a lone Esc: the key after the timeout
    auto status = pty.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    std::string got = read_log(log);
    EXPECT_NE(
        got.find("4800\n3920\n1E61\n3920\n6800\n3920\n1C0A\n3920\n2E03\n3920\n1C0A\n3920\n011B\n"),
        std::string::npos)
        << got;
    expect_terminal_given_back(pty);
    ::unlink(log.c_str());
}

TEST(TerminalPty, ProbeUnderLibvtermChoosesBlocksInTrueColour) {
    std::string log = log_path("probe");
    PtySession pty({TERMINAL_PTY_PROGRAM, "keys", log}, 25, 80, {"COLORTERM=truecolor"});
    ASSERT_TRUE(pty.wait_until(shows_title)) << pty.output();
    // libvterm answers the device attributes without sixel and ignores the kitty query.
    EXPECT_NE(read_log(log).find("graphics 0 depth 1"), std::string::npos) << read_log(log);
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    ::unlink(log.c_str());
}

TEST(TerminalPty, ForcedImagesTheTerminalDoesNotAnswerForFallBackToBlocksWithAWarning) {
    for (const char* kind : {"sixel", "kitty"}) {
        std::string log = log_path(std::string("forced_") + kind);
        PtySession pty({TERMINAL_PTY_PROGRAM, "graphics", log, kind}, 25, 80,
                       {"COLORTERM=truecolor"});
        ASSERT_TRUE(pty.wait_until(shows_title)) << kind;
        pty.send(" ");
        // Blocks, not a blank screen: bar 1 (blue) at the left of the centred 67 columns.
        EXPECT_TRUE(pty.wait_until([](const VtScreen& s) {
            VtCell c = s.cell(5, 6 + 5);
            return c.ch == U'\u2580' && c.fg.kind == VtColour::Kind::Rgb && c.fg.rgb.b == 0xAA;
        })) << kind
            << ": " << pty.screen().text(5, 0, 80);
        pty.send("\x1b[27u");
        ASSERT_TRUE(pty.wait_exit());
        std::string got = read_log(log);
        EXPECT_NE(got.find("graphics 0 "), std::string::npos) << got;
        EXPECT_NE(got.find(std::string("warning: --gfx=") + kind + ": the terminal did not answer"),
                  std::string::npos)
            << got;
        ::unlink(log.c_str());
    }
}

// tmux draws what its own terminal can show: the console asks tmux, whose client here is
// libvterm on a pty, told to have RGB or not by the server's configuration.
TEST(TerminalPty, InsideTmuxTheColoursAreWhatTmuxSaysItsTerminalShows) {
    const char* tmux = "/usr/bin/tmux";
    if (::access(tmux, X_OK) != 0)
        GTEST_SKIP() << "tmux is not installed";
    for (bool rgb : {false, true}) {
        std::string name = rgb ? "tmux_rgb" : "tmux_256";
        std::string log = log_path(name), conf = log_path(name + "_conf");
        std::string socket = "vorlinde_colour_" + name + "_" + std::to_string(::getpid());
        {
            std::ofstream out(conf);
            out << "set -g default-terminal tmux-256color\n";
            if (rgb)
                out << "set -as terminal-features ',xterm-256color:RGB'\n";
        }
        {
            PtySession pty({tmux, "-L", socket, "-f", conf, "new-session", "-x", "80", "-y", "25",
                            std::string(TERMINAL_PTY_PROGRAM) + " keys " + log},
                           26, 80, {"COLORTERM="});
            EXPECT_TRUE(pty.wait_until([&](const VtScreen&) {
                return read_log(log).find(" depth ") != std::string::npos;
            })) << name;
            std::string got = read_log(log);
            // 1: true colour, 2: 256 colours.
            EXPECT_NE(got.find(rgb ? " depth 1 " : " depth 2 "), std::string::npos)
                << name << ": " << got;
            std::system(("'" + std::string(tmux) + "' -L " + socket + " kill-server").c_str());
            pty.wait_exit(3000);
        }
        ::unlink(log.c_str());
        ::unlink(conf.c_str());
    }
}

TEST(TerminalPty, QuitKeyEndsTheSessionAndGivesTheTerminalBack) {
    std::string log = log_path("quit");
    PtySession pty({TERMINAL_PTY_PROGRAM, "keys", log}, 25, 80);
    ASSERT_TRUE(pty.wait_until(shows_title));
    pty.send("\x03"); // Ctrl+C is a DOS key
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return s.text(2, 0, 4) == "2E03"; }));
    pty.send("\x1d"); // Ctrl+]
    auto status = pty.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    expect_terminal_given_back(pty);
    std::string got = read_log(log);
    EXPECT_NE(got.find("2E03\nsession end 0\n"), std::string::npos) << "log: " << got;
    ::unlink(log.c_str());
}

TEST(TerminalPty, EndingSignalsGiveTheTerminalBack) {
    // Every signal whose default action ends the process; crash signals here sent from
    // outside.
    for (int sig : {SIGTERM, SIGHUP,  SIGQUIT,   SIGINT,  SIGBUS,   SIGFPE,       SIGILL,  SIGUSR1,
                    SIGUSR2, SIGALRM, SIGPIPE,   SIGXCPU, SIGXFSZ,  SIGVTALRM,    SIGPROF, SIGSYS,
                    SIGTRAP, SIGPWR,  SIGSTKFLT, SIGIO,   SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
        std::string log = log_path("signal");
        PtySession pty({TERMINAL_PTY_PROGRAM, "keys", log}, 25, 80);
        ASSERT_TRUE(pty.wait_until(shows_title)) << "signal " << sig;
        pty.signal(sig);
        auto status = pty.wait_exit();
        ASSERT_TRUE(status) << "signal " << sig;
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig)
            << "signal " << sig << ": status " << *status;
        SCOPED_TRACE("signal " + std::to_string(sig));
        expect_terminal_given_back(pty);
        ::unlink(log.c_str());
    }
}

TEST(TerminalPty, CrashesGiveTheTerminalBack) {
    struct Case {
        const char* mode;
        int sig;
    };
    for (Case c : {Case{"crash", SIGSEGV}, Case{"abort", SIGABRT}}) {
        std::string log = log_path(c.mode);
        PtySession pty({TERMINAL_PTY_PROGRAM, c.mode, log}, 25, 80);
        ASSERT_TRUE(pty.wait_until(shows_title)) << c.mode;
        pty.send("x");
        auto status = pty.wait_exit();
        ASSERT_TRUE(status) << c.mode;
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig)
            << c.mode << ": status " << *status;
        SCOPED_TRACE(c.mode);
        expect_terminal_given_back(pty);
        ::unlink(log.c_str());
    }
}

TEST(TerminalPty, ResizeShowsMessageThenCentredScreen) {
    std::string log = log_path("resize");
    PtySession pty({TERMINAL_PTY_PROGRAM, "keys", log}, 25, 80);
    ASSERT_TRUE(pty.wait_until(shows_title));
    pty.resize(20, 60);
    EXPECT_TRUE(pty.wait_until([](const VtScreen& s) {
        return s.text(0, 0, 29) == "Terminal is 60x20; need 80x25";
    })) << pty.screen().text(0, 0, 60);
    pty.resize(31, 100);
    // One frame may arrive in several reads: wait for its last row too.
    EXPECT_TRUE(pty.wait_until([](const VtScreen& s) {
        return s.text(3, 10, 13) == "Terminal test" && s.text(27, 70, 19) == "bottom right corner";
    })) << pty.screen().text(3, 0, 100);
    EXPECT_EQ(pty.screen().text(27, 70, 19), "bottom right corner");
    EXPECT_EQ(pty.screen().text(0, 0, 20), std::string(20, ' ')) << "message left behind";
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    expect_terminal_given_back(pty);
    ::unlink(log.c_str());
}

TEST(TerminalPty, SuspendGivesTheTerminalBackAndResumeRedraws) {
    std::string log = log_path("suspend");
    PtySession pty({TERMINAL_PTY_PROGRAM, "keys", log}, 25, 80);
    ASSERT_TRUE(pty.wait_until(shows_title));
    // The program leads its own session here, so the stop itself is discarded by the
    // kernel (an orphaned process group); the way out and back in still shows.
    pty.signal(SIGTSTP);
    ASSERT_TRUE(pty.wait_until(
        [](const VtScreen& s) { return s.alt_screen_exits() == 1 && s.mouse_offs() == 1; }));
    ASSERT_TRUE(pty.wait_until(shows_title)) << "not redrawn after resuming";
    pty.send("q");
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return s.text(2, 0, 4) == "1071"; }));
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    expect_terminal_given_back(pty);
    ::unlink(log.c_str());
}

TEST(TerminalConsole, FailsCleanlyWithoutATerminal) {
    // A child in a session of its own has no controlling terminal, so no /dev/tty.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setsid();
        std::string error;
        auto console = host::open_terminal_console(host::TerminalOptions{}, error);
        ::_exit(console ? 1 : error.find("/dev/tty") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a console opened; 2: the message does not say why";
}

TEST(TerminalPty, DiskKeyCallsTheLauncher) {
    std::string log = log_path("disk");
    PtySession pty({TERMINAL_PTY_PROGRAM, "keys", log}, 25, 80);
    ASSERT_TRUE(pty.wait_until(shows_title));
    pty.send("\x1b[24~");
    pty.send("z");
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return s.text(2, 0, 4) == "2C7A"; }));
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    std::string got = read_log(log);
    EXPECT_NE(got.find("disk\n2C7A\n"), std::string::npos) << got;
    ::unlink(log.c_str());
}

TEST(TerminalPty, GraphicsModeAsBlocksAndBackToText) {
    std::string log = log_path("graphics");
    PtySession pty({TERMINAL_PTY_PROGRAM, "graphics", log, "blocks"}, 25, 80,
                   {"COLORTERM=truecolor"});
    ASSERT_TRUE(pty.wait_until(shows_title));
    pty.send(" ");
    // Bar 0 (black) then bar 1 (blue) from the left of the centred 67 columns.
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) {
        VtCell c = s.cell(5, 6 + 5);
        return c.ch == U'\u2580' && c.fg.kind == VtColour::Kind::Rgb && c.fg.rgb.b == 0xAA &&
               c.fg.rgb.r == 0;
    })) << pty.screen().text(5, 0, 80);
    pty.send(" ");
    // The text frame may arrive in several reads: wait until no block is left or time runs out.
    auto no_blocks = [](const VtScreen& s) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if (s.cell(r, c).ch == U'\u2580')
                    return false;
        return true;
    };
    pty.wait_until(
        [&](const VtScreen& s) { return s.text(0, 0, 12) == "Back in text" && no_blocks(s); });
    ASSERT_EQ(pty.screen().text(0, 0, 12), "Back in text");
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_NE(uint32_t(pty.screen().cell(r, c).ch), 0x2580u) << r << "," << c;
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    expect_terminal_given_back(pty);
    ::unlink(log.c_str());
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

uint32_t counter_shown(const VtScreen& s) {
    std::string text = s.text(3, 0, 8);
    return text.find_first_not_of("0123456789") == std::string::npos && !text.empty()
               ? uint32_t(std::stoul(text))
               : 0;
}

// Lets the pty carry the program's output for `ms` (the screen takes what comes).
void run_for(PtySession& pty, int ms) {
    pty.wait_until([](const VtScreen&) { return false; }, ms);
}

TEST(TerminalPty, BusyTerminalIsSentNothingUntilItAnswersThenTheNewestPicture) {
    std::string log = log_path("busy");
    PtySession pty({TERMINAL_PTY_PROGRAM, "counter", log, "blocks"}, 25, 80);
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return counter_shown(s) > 10; }));
    // Nothing more may follow the frame whose answer is held back.
    pty.hold_answers(true);
    run_for(pty, 200);
    size_t written = pty.output().size();
    uint32_t before = counter_shown(pty.screen());
    run_for(pty, 300);
    EXPECT_EQ(pty.output().size(), written);
    // Keys are still read meanwhile.
    pty.send("a");
    ASSERT_TRUE(pty.wait_until(
        [&](const VtScreen&) { return read_log(log).find("1E61 at") != std::string::npos; }, 2000))
        << read_log(log);
    EXPECT_EQ(pty.output().size(), written);
    // Answered: one frame with the count as it is now, none of those between.
    pty.hold_answers(false);
    ASSERT_TRUE(
        pty.wait_until([&](const VtScreen&) { return pty.output().size() > written; }, 2000));
    run_for(pty, 5);
    std::string after = pty.output().substr(written);
    uint32_t next = counter_shown(pty.screen());
    EXPECT_GT(next, before + 100) << "at 2 ms a count, 500 ms later";
    EXPECT_LE(count_of(after, std::string(TerminalConsole::kStatusQuery)), 2u);
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    expect_terminal_given_back(pty);
    ::unlink(log.c_str());
}

TEST(TerminalPty, TerminalThatNeverAnswersStillGetsFramesAfterTheTimeout) {
    std::string log = log_path("silent");
    PtySession pty({TERMINAL_PTY_PROGRAM, "counter", log, "blocks", "300"}, 25, 80);
    pty.hold_answers(true, true);
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return counter_shown(s) > 0; }));
    uint32_t first = counter_shown(pty.screen());
    ASSERT_TRUE(pty.wait_until([&](const VtScreen& s) { return counter_shown(s) > first; }, 3000))
        << "no frame after the first";
    // Once taken not to answer, it is asked no more.
    size_t asked = count_of(pty.output(), std::string(TerminalConsole::kStatusQuery));
    run_for(pty, 300);
    EXPECT_EQ(count_of(pty.output(), std::string(TerminalConsole::kStatusQuery)), asked);
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    expect_terminal_given_back(pty);
    ::unlink(log.c_str());
}

// The share of cells on a row of the picture that look like the cell on their left.
double alike_share(const VtScreen& s, int row) {
    int alike = 0, pairs = 0;
    auto same = [](const VtColour& a, const VtColour& b) {
        return a.kind == b.kind && a.rgb.r == b.rgb.r && a.rgb.g == b.rgb.g && a.rgb.b == b.rgb.b;
    };
    for (int c = 1; c < 80; ++c) {
        VtCell left = s.cell(row, c - 1), cell = s.cell(row, c);
        if (left.ch != U'\u2580' || cell.ch != U'\u2580')
            continue;
        ++pairs;
        alike += same(left.fg, cell.fg) && same(left.bg, cell.bg);
    }
    return pairs ? double(alike) / pairs : 0;
}

TEST(TerminalPty, SlowTerminalGetsCoarsePicturesWhileTheyMoveAndWholeOnesOnceStill) {
    std::string log = log_path("moving");
    PtySession pty({TERMINAL_PTY_PROGRAM, "moving", log, "blocks"}, 25, 80,
                   {"COLORTERM=truecolor"});
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return s.cell(12, 40).ch == U'\u2580'; }));
    EXPECT_LT(alike_share(pty.screen(), 12), 0.3) << "a fast terminal sees every column";
    // A terminal that takes 300 ms over each frame.
    for (int i = 0; i < 8; ++i) {
        pty.hold_answers(true);
        run_for(pty, 300);
        pty.hold_answers(false);
    }
    run_for(pty, 50);
    EXPECT_GT(alike_share(pty.screen(), 12), 0.45) << "still every column while slow";
    // The terminal quick again, and seen to be; then the picture stands still, and is
    // drawn whole.
    run_for(pty, 150);
    pty.send("p");
    ASSERT_TRUE(pty.wait_until([](const VtScreen& s) { return alike_share(s, 12) < 0.3; },
                               int(TerminalConsole::kFinestUs / 1000) + 2000));
    pty.send("\x1b[27u");
    ASSERT_TRUE(pty.wait_exit());
    expect_terminal_given_back(pty);
    ::unlink(log.c_str());
}

} // namespace
} // namespace host::terminal::test
