#pragma once

#include "host/terminal/gfx_kind.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/painter.h"
#include "host/terminal/tty_guard.h"
#include "pc/console.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace pc {
class Pc;
}

namespace host {

struct TerminalOptions {
    GfxKind gfx = GfxKind::Auto; // auto: probe the terminal
    int max_frames_per_second = 60;
    // F12: put the next floppy disk in (the launcher knows the drives).
    std::function<void(pc::Pc&)> on_disk_key;
};

// The PC shown on /dev/tty: text mode as characters, graphics modes as pixels or blocks,
// keys decoded into PC key codes. The terminal is given back when it is destroyed.
class TerminalConsole : public pc::Console {
public:
    TerminalConsole(std::unique_ptr<terminal::TtyGuard> tty, TerminalOptions options,
                    terminal::ColourDepth depth, terminal::GraphicsKind graphics);

    void idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) override;

    terminal::GraphicsKind graphics() const { return painter_.graphics(); }
    terminal::ColourDepth depth() const { return painter_.depth(); }
    void set_cell_shape(terminal::CellShape cell) { painter_.set_cell_shape(cell); }
    // Keys read before the console was first idle (during the probe) are kept for the PC.
    void keep_events(std::vector<terminal::InputEvent> events);

private:
    using SteadyClock = std::chrono::steady_clock;

    // Shows the display if it changed and a frame is due (or at once with `now`), reads
    // the terminal waiting up to `wait_us` (0: only what is there), hands keys to the PC.
    void pump(pc::Pc& pc, int64_t wait_us, bool present_now);
    void present(pc::Pc& pc, bool ignore_cap);
    void read_input(int64_t wait_us);
    void deliver(pc::Pc& pc);
    uint64_t steady_us() const;

    std::unique_ptr<terminal::TtyGuard> tty_;
    TerminalOptions options_;
    terminal::Painter painter_;
    terminal::KeyDecoder decoder_;
    std::vector<terminal::InputEvent> events_;
    std::deque<uint16_t> keys_; // decoded, waiting for room in the PC's buffer
    terminal::TermSize size_;
    bool redraw_ = true;
    bool ever_presented_ = false;
    uint64_t shown_generation_ = 0;
    uint64_t last_present_us_ = 0;
    uint64_t frame_interval_us_;
    uint64_t last_read_us_ = 0;
    SteadyClock::time_point start_ = SteadyClock::now();
};

// Opens /dev/tty, takes it over and finds how to show graphics (the probe, unless
// `options.gfx` says). Empty with the reason in `error` when there is no terminal.
std::unique_ptr<TerminalConsole> open_terminal_console(const TerminalOptions& options,
                                                       std::string& error);

} // namespace host
