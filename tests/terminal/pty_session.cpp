/*
 * Runs a program on a pseudo-terminal and plays the terminal for it. Everything the program writes
 * passes through `pump`, which records it, feeds it to the emulated screen and sends the
 * emulator's answers back. There is no reader thread: output moves only while `wait_until` or
 * `wait_exit` is running, so between those calls the program gets no answers.
 */
#include "tests/terminal/pty_session.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host::terminal::test {

namespace {

// A steady clock, so a change of the system time cannot stretch or cut a limit.
uint64_t now_ms() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

} // namespace

PtySession::PtySession(const std::vector<std::string>& argv, int rows, int columns,
                       const std::vector<std::string>& extra_env)
    : screen_(rows, columns) {
    // The line settings a fresh pty starts with: cooked, echoing, signals on.
    int m = -1, s = -1;
    // This pair is opened only to read its settings and is closed again. The copy is then given to
    // `forkpty`, so the program starts from exactly the settings it is later compared with.
    if (::openpty(&m, &s, nullptr, nullptr, nullptr) == 0) {
        ::tcgetattr(s, &initial_);
        ::close(m);
        ::close(s);
    }
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        // The terminal the tests run in must not influence the program. A test sets COLORTERM
        // itself through `extra_env`.
        if (v.starts_with("TMUX=") || v.starts_with("TERM=") || v.starts_with("COLORTERM="))
            continue;
        env_text.emplace_back(v);
    }
    env_text.emplace_back("TERM=xterm-256color");
    for (const std::string& e : extra_env)
        env_text.push_back(e);
    // These point into the strings, so they are collected only once the list is complete: growing
    // it could move the text.
    std::vector<char*> env_ptrs, argv_ptrs;
    for (std::string& e : env_text)
        env_ptrs.push_back(e.data());
    env_ptrs.push_back(nullptr);
    std::vector<std::string> args = argv;
    for (std::string& a : args)
        argv_ptrs.push_back(a.data());
    argv_ptrs.push_back(nullptr);

    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(columns);
    pid_ = ::forkpty(&master_, nullptr, &initial_, &ws);
    // `execve` searches no PATH, so the first argument must be a path. If it fails, the child
    // leaves through `_exit` with 127 and does not run the test runner's exit handlers.
    if (pid_ == 0) {
        // The program starts with every signal at its default, whatever the test runner
        // ignores: an ignored signal would stay ignored in it.
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv_ptrs[0], argv_ptrs.data(), env_ptrs.data());
        ::_exit(127);
    }
}

// The wait after the kill keeps the child from staying a zombie. After `wait_exit` has collected
// it, `pid_` is -1 and both are skipped.
PtySession::~PtySession() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        ::close(master_);
}

bool PtySession::pump(int wait_ms) {
    if (closed_)
        return false;
    pollfd p{master_, POLLIN, 0};
    // A timeout is not the end: true means only that the terminal is still open.
    if (::poll(&p, 1, wait_ms) <= 0)
        return true;
    char buf[65536];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
        return true;
    // On Linux, reading the master fails with EIO once the program's side is closed, so an error
    // counts as the end just as 0 bytes do.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    output_.append(buf, size_t(n));
    screen_.feed(std::string_view(buf, size_t(n)));
    std::string answer = screen_.take_output();
    // While held, answers are kept, or lost if `drop_` is set; otherwise they go straight back.
    if (hold_ && !drop_)
        held_ += answer;
    else if (!hold_ && !answer.empty())
        send(answer);
    return true;
}

bool PtySession::wait_until(const std::function<bool(const VtScreen&)>& done, int limit_ms) {
    uint64_t end = now_ms() + uint64_t(limit_ms);
    while (!done(screen_)) {
        if (now_ms() >= end)
            return false;
        // The condition gets one more look after the close, since it may depend on something other
        // than the screen, such as a log file.
        if (!pump(20) && !done(screen_))
            return false;
    }
    return true;
}

// A write may take only part of the bytes, hence the loop. On an error other than EINTR the rest
// is given up silently.
void PtySession::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes.remove_prefix(size_t(n));
    }
}

// The report is sent directly, so a click gets through even while answers are held.
std::string PtySession::click(int row, int column) {
    screen_.mouse_button(row, column, 1, true);
    screen_.mouse_button(row, column, 1, false);
    std::string report = screen_.take_output();
    send(report);
    return report;
}

// Answers kept before a switch to `drop` remain in `held_` and still go out on release.
void PtySession::hold_answers(bool hold, bool drop) {
    hold_ = hold;
    drop_ = drop;
    if (!hold_) {
        send(held_);
        held_.clear();
    }
}

void PtySession::signal(int sig) {
    // With -1, `kill` would signal every process it may reach.
    if (pid_ > 0)
        ::kill(pid_, sig);
}

void PtySession::resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(columns);
    // The screen changes before the kernel tells the program, so the redraw meets the new size.
    screen_.resize(rows, columns);
    ::ioctl(master_, TIOCSWINSZ, &ws);
}

std::optional<int> PtySession::wait_exit(int limit_ms) {
    uint64_t end = now_ms() + uint64_t(limit_ms);
    int status = 0;
    for (;;) {
        // Polls instead of blocking, because a program stuck writing to a full pty can exit only
        // if `pump` keeps reading.
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Take whatever output is still buffered in the pty.
            while (pump(50)) {
                if (now_ms() >= end)
                    break;
            }
            // The process number is free for reuse now, so the destructor and `signal` must not
            // use it.
            pid_ = -1;
            return status;
        }
        if (now_ms() >= end)
            return std::nullopt;
        pump(20);
    }
}

// On Linux the master reports the pair's shared settings, so this works after the program has
// gone.
termios PtySession::line_settings() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
}

// Compared field by field, since a `memcmp` of the whole struct would include padding.
bool same_line_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace host::terminal::test
