// Smoke tests in a real terminal multiplexer: tmux encodes the keys, draws the screen and
// tells whether it was given back.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Collects the command's standard output until end of file. The result is empty if the pipe cannot
// be opened, and the exit status is dropped.
std::string run(const std::string& command) {
    std::string out;
    std::FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// A file that does not exist reads as an empty string, so callers can poll for one that is still
// to be written.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A tmux server of its own (own socket, own config) with one 80x25 pane running bash.
class Tmux {
public:
    // The process id keeps test processes running at the same time apart. The configuration must
    // be on disk before the first tmux command, because the server reads it when it starts.
    Tmux() {
        dir_ = ::testing::TempDir() + "tmux_" + std::to_string(::getpid());
        std::system(("mkdir -p '" + dir_ + "'").c_str());
        std::ofstream(dir_ + "/tmux.conf") << "set -g extended-keys always\n"
                                              "set -g escape-time 10\n"
                                              "set -g default-terminal tmux-256color\n";
        socket_ = "vorlinde_terminal_test_" + std::to_string(::getpid());
        // The shell that tmux starts turns \$ into $, so the prompt reads ready$, the text that
        // tests wait for before they type.
        tmux("new-session -d -x 80 -y 25 'env PS1=ready\\$ bash --norc --noprofile -i'");
    }
    ~Tmux() {
        tmux("kill-server");
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // The arguments pass through a shell, so callers must quote them. Error output is merged in,
    // which makes it visible in failure messages.
    std::string tmux(const std::string& args) const {
        return run("tmux -L " + socket_ + " -f '" + dir_ + "/tmux.conf' " + args + " 2>&1");
    }
    std::string pane() const { return tmux("capture-pane -p"); }
    std::string flag(const std::string& format) const {
        std::string out = tmux("display-message -p '" + format + "'");
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // The -l option sends the text literally, so Enter needs a call of its own to be taken as a
    // key name. The line must not contain a single quote.
    void type_line(const std::string& line) const {
        tmux("send-keys -l '" + line + "'");
        tmux("send-keys Enter");
    }
    // Polls until `done` holds (tmux is asynchronous); false after 10 seconds.
    bool wait_for(const std::function<bool()>& done) const {
        // 500 rounds of 20 ms give the 10 seconds; the time spent in the condition itself comes on
        // top.
        for (int i = 0; i < 500; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::string socket_;
};

// Rows count from 0, and a row past the end of the pane text gives an empty string.
std::string pane_line(const std::string& pane, int row) {
    std::istringstream in(pane);
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line); ++i)
        if (i == row)
            return line;
    return {};
}

TEST(TerminalTmux, KeysArriveAndTheTerminalIsGivenBack) {
    Tmux t;
    std::string log = t.dir() + "/keys.log";
    ASSERT_TRUE(t.wait_for([&] { return t.pane().find("ready$") != std::string::npos; }))
        << t.pane();
    // The shell runs the second stty only after the program has ended, so text in the after file
    // also shows that it has exited.
    t.type_line("stty -g > " + t.dir() + "/before; " TERMINAL_PTY_PROGRAM " keys " + log +
                "; stty -g > " + t.dir() + "/after");
    ASSERT_TRUE(t.wait_for([&] { return pane_line(t.pane(), 0).starts_with("Terminal test"); }))
        << t.pane();
    EXPECT_EQ(t.flag("#{alternate_on}"), "1");
    struct Press {
        const char* keys;
        const char* shown;
    };
    for (Press p : {Press{"Up", "4800"}, Press{"F1", "3B00"}, Press{"M-a", "1E00"},
                    Press{"C-Enter", "1C0A"}, Press{"BTab", "0F00"}, Press{"C-c", "2E03"}}) {
        t.tmux(std::string("send-keys ") + p.keys);
        EXPECT_TRUE(t.wait_for([&] { return pane_line(t.pane(), 2).starts_with(p.shown); }))
            << p.keys << ": " << pane_line(t.pane(), 2);
        // Space replaces the code on row 2, so the next key's check cannot match something left
        // from before.
        t.tmux("send-keys Space");
        ASSERT_TRUE(t.wait_for([&] { return pane_line(t.pane(), 2).starts_with("3920"); }));
    }
    t.tmux("send-keys Escape");
    ASSERT_TRUE(t.wait_for([&] { return !read_file(t.dir() + "/after").empty(); })) << t.pane();
    // The main screen must be back, with its cursor visible.
    EXPECT_EQ(t.flag("#{alternate_on} #{cursor_flag}"), "0 1");
    // Equal stty -g strings mean the terminal modes were put back as they were.
    EXPECT_EQ(read_file(t.dir() + "/before"), read_file(t.dir() + "/after"));
    EXPECT_NE(read_file(log).find("011B"), std::string::npos) << read_file(log);
}

TEST(TerminalTmux, SuspendAndForegroundRedraws) {
    Tmux t;
    std::string log = t.dir() + "/suspend.log";
    ASSERT_TRUE(t.wait_for([&] { return t.pane().find("ready$") != std::string::npos; }))
        << t.pane();
    t.type_line(TERMINAL_PTY_PROGRAM " keys " + log);
    ASSERT_TRUE(t.wait_for([&] { return pane_line(t.pane(), 0).starts_with("Terminal test"); }))
        << t.pane();
    std::string first = read_file(log);
    size_t at = first.find("pid ");
    ASSERT_NE(at, std::string::npos) << first;
    // Skips the four characters of the label; atoi stops at the first non-digit and gives 0 if
    // there is no number.
    int pid = std::atoi(first.c_str() + at + 4);
    // A pid of 0 would send the signal to the test's own process group.
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTSTP);
    // Stopping must hand back the screen and cursor just as exiting does.
    EXPECT_TRUE(t.wait_for([&] { return t.flag("#{alternate_on} #{cursor_flag}") == "0 1"; }))
        << t.flag("#{alternate_on} #{cursor_flag}");
    t.type_line("fg");
    EXPECT_TRUE(t.wait_for([&] {
        // Both are needed: the alternate screen can be on before the program has redrawn its text.
        return t.flag("#{alternate_on}") == "1" &&
               pane_line(t.pane(), 0).starts_with("Terminal test");
    })) << t.pane();
    // A key after the resume shows that input works again, not just drawing.
    t.tmux("send-keys x");
    EXPECT_TRUE(t.wait_for([&] { return pane_line(t.pane(), 2).starts_with("2D78"); })) << t.pane();
    t.tmux("send-keys Escape");
    EXPECT_TRUE(t.wait_for([&] { return t.flag("#{alternate_on}") == "0"; }));
}

} // namespace
