#include "host/terminal/tty_guard.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace host::terminal {

namespace {

// The state signal handlers need. Signals are process-wide, so it is too; only
// async-signal-safe calls (write, tcsetattr, sigaction, raise) touch it from a handler.
struct TtyState {
    int fd = -1;
    termios saved{};
    termios raw{};
    volatile sig_atomic_t inside = 0; // the terminal is in our modes now
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    bool atexit_registered = false;
};
TtyState g_tty;

// Every signal whose default action ends the process (the real-time ones too, below); a
// signal the process was started with ignored (nohup's SIGHUP) stays ignored.
constexpr std::array<int, 22> kFatalSignals{
    SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
constexpr int kMaxSignal = 65;
// What each handled signal did before, by number (sa_handler SIG_DFL where not handled).
std::array<struct sigaction, kMaxSignal> g_previous_fatal;
std::array<bool, kMaxSignal> g_handled{};

template <class F>
void for_each_fatal_signal(F f) {
    for (int sig : kFatalSignals)
        f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kMaxSignal; ++sig)
        f(sig);
}
struct sigaction g_previous_tstp, g_previous_cont, g_previous_winch;

// The descriptor does not block (frames are written as the terminal takes them); this
// waits for room instead, and is safe in a signal handler.
void raw_write(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

void leave_terminal() {
    if (!g_tty.inside)
        return;
    g_tty.inside = 0;
    raw_write(g_tty.fd, kLeaveSequence.data(), kLeaveSequence.size());
    ::tcsetattr(g_tty.fd, TCSADRAIN, &g_tty.saved);
}

void enter_terminal() {
    ::tcsetattr(g_tty.fd, TCSADRAIN, &g_tty.raw);
    raw_write(g_tty.fd, kEnterSequence.data(), kEnterSequence.size());
    g_tty.inside = 1;
}

void on_fatal(int sig) {
    leave_terminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig); // delivered when the handler returns; a fault repeats and ends the process
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a signal wakes the poll so the loop sees its flag
    ::sigaction(sig, &sa, previous);
}

void on_stop(int) {
    int saved_errno = errno;
    leave_terminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    // SIGTSTP is blocked inside its own handler: unblock it, or raise only loops.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    // Continued (fg): take the terminal again.
    install(SIGTSTP, on_stop, nullptr);
    enter_terminal();
    g_tty.resumed = 1;
    errno = saved_errno;
}

void on_continue(int) {
    g_tty.resumed = 1;
}

void on_winch(int) {
    g_tty.resized = 1;
}

void leave_at_exit() {
    leave_terminal();
}

} // namespace

std::unique_ptr<TtyGuard> TtyGuard::open(std::string& error) {
    if (g_tty.fd >= 0) {
        error = "the terminal is in use already";
        return nullptr;
    }
    // Our own open of the terminal, so not blocking here leaves the shell's alone.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
        return nullptr;
    }
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) {
        error = std::string("/dev/tty is not a terminal: ") + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    g_tty.fd = fd;
    g_tty.saved = saved;
    g_tty.raw = saved;
    ::cfmakeraw(&g_tty.raw);
    g_tty.raw.c_cc[VMIN] = 0;
    g_tty.raw.c_cc[VTIME] = 0;
    g_tty.resized = 0;
    g_tty.resumed = 0;

    for_each_fatal_signal([](int sig) {
        struct sigaction before {};
        ::sigaction(sig, nullptr, &before);
        g_handled[size_t(sig)] = before.sa_handler != SIG_IGN;
        if (g_handled[size_t(sig)])
            install(sig, on_fatal, &g_previous_fatal[size_t(sig)]);
    });
    install(SIGTSTP, on_stop, &g_previous_tstp);
    install(SIGCONT, on_continue, &g_previous_cont);
    install(SIGWINCH, on_winch, &g_previous_winch);
    if (!g_tty.atexit_registered) {
        std::atexit(leave_at_exit);
        g_tty.atexit_registered = true;
    }
    enter_terminal();
    return std::unique_ptr<TtyGuard>(new TtyGuard(fd));
}

TtyGuard::~TtyGuard() {
    leave_terminal();
    for_each_fatal_signal([](int sig) {
        if (g_handled[size_t(sig)])
            ::sigaction(sig, &g_previous_fatal[size_t(sig)], nullptr);
        g_handled[size_t(sig)] = false;
    });
    ::sigaction(SIGTSTP, &g_previous_tstp, nullptr);
    ::sigaction(SIGCONT, &g_previous_cont, nullptr);
    ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
    ::close(fd_);
    g_tty.fd = -1;
}

void TtyGuard::write_all(std::string_view bytes) const {
    raw_write(fd_, bytes.data(), bytes.size());
}

size_t TtyGuard::write_some(std::string_view bytes) const {
    for (;;) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n >= 0)
            return size_t(n);
        if (errno != EINTR)
            return 0; // full (or gone: the next read sees the hang-up)
    }
}

TermSize TtyGuard::size() const {
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return TermSize{80, 25};
    return TermSize{ws.ws_col, ws.ws_row};
}

std::pair<int, int> TtyGuard::cell_pixels() const {
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return {0, 0};
    return {ws.ws_xpixel / ws.ws_col, ws.ws_ypixel / ws.ws_row};
}

bool TtyGuard::take_resized() {
    if (!g_tty.resized)
        return false;
    g_tty.resized = 0;
    return true;
}

bool TtyGuard::take_resumed() {
    if (!g_tty.resumed)
        return false;
    g_tty.resumed = 0;
    return true;
}

} // namespace host::terminal
