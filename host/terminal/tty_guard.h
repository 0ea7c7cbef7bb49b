#pragma once

#include "host/terminal/cell_grid.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace host::terminal {

// What the terminal is told on the way in and out: the alternate screen, the cursor
// hidden, autowrap off (so the last cell can be written without scrolling), Alt as an Esc
// prefix, xterm's and kitty's key reporting, mouse reports of buttons and all motion in the
// SGR form; and all of it undone on the way out.
inline constexpr std::string_view kEnterSequence =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1036h\x1b[>4;1m\x1b[>1u\x1b[?1003h\x1b[?1006h\x1b[2J";
inline constexpr std::string_view kLeaveSequence =
    "\x1b[?2026l\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[<u\x1b[>4;0m\x1b[?1036l\x1b["
    "0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Holds /dev/tty in raw mode (no echo, no signals from keys: Ctrl+C and Ctrl+Z are keys,
// as in DOS) and gives the terminal back exactly as it was: when destroyed, at exit, and
// on every signal whose default action ends the process or crashes it (which is then
// raised again), real-time signals included; one that was ignored at start stays so. Ctrl+Z
// sent by `kill -TSTP` suspends with the terminal given back; `fg` takes it again.
// One guard per process: the signal handlers can only reach process-wide state.
class TtyGuard {
public:
    // Empty with `error` set when there is no terminal or one is held already.
    static std::unique_ptr<TtyGuard> open(std::string& error);
    ~TtyGuard();
    TtyGuard(const TtyGuard&) = delete;
    TtyGuard& operator=(const TtyGuard&) = delete;

    int fd() const { return fd_; }
    // Writes everything (through partial writes and interruptions), waiting for room.
    void write_all(std::string_view bytes) const;
    // Writes what the terminal has room for now; how many bytes that was.
    size_t write_some(std::string_view bytes) const;
    // The terminal's size as it is now.
    TermSize size() const;
    // The cell size in pixels, when the terminal reports its pixel size (else 0 by 0).
    std::pair<int, int> cell_pixels() const;
    // True once after the terminal's size changed.
    bool take_resized();
    // True once after the process came back from a suspension (the screen needs redrawing).
    bool take_resumed();

private:
    explicit TtyGuard(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace host::terminal
