#pragma once

#include "tests/terminal/vterm_screen.h"

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::terminal::test {

// A program run on a pseudo-terminal whose other end is libvterm: what the program draws
// lands in `screen()`, the emulator's answers go back to it, and tests type bytes.
class PtySession {
public:
    PtySession(const std::vector<std::string>& argv, int rows, int columns,
               const std::vector<std::string>& extra_env = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0; }
    // Feeds the program's output to the screen until `done` holds or `limit_ms` passes.
    bool wait_until(const std::function<bool(const VtScreen&)>& done, int limit_ms = 10000);
    void send(std::string_view bytes);
    // A left click on a cell as the terminal reports it: press and release, in the form the
    // program asked for. Returns the bytes sent (empty when it asked for no mouse reports).
    std::string click(int row, int column);
    // While held, the terminal's answers to the program's queries wait (a terminal still
    // busy); `drop` throws them away (a terminal that never answers). Releasing sends those kept.
    void hold_answers(bool hold, bool drop = false);
    void signal(int sig);
    void resize(int rows, int columns);
    // Reads the program's last output until it closes the terminal, then its wait status.
    std::optional<int> wait_exit(int limit_ms = 10000);

    VtScreen& screen() { return screen_; }
    // The terminal's line settings now, and as they were before the program started.
    termios line_settings() const;
    const termios& initial_line_settings() const { return initial_; }
    // Every byte the program wrote.
    const std::string& output() const { return output_; }

private:
    // Reads what is there, waiting up to `wait_ms`; false once the terminal is closed.
    bool pump(int wait_ms);

    VtScreen screen_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool closed_ = false;
    termios initial_{};
    std::string output_;
    bool hold_ = false;
    bool drop_ = false;
    std::string held_;
};

// True when two sets of line settings are the same in every flag and control character.
bool same_line_settings(const termios& a, const termios& b);

} // namespace host::terminal::test
