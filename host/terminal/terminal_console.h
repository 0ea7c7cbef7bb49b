#pragma once

#include "host/pacer.h"
#include "host/terminal/gfx_kind.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/painter.h"
#include "host/terminal/tty_guard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc {
class Pc;
}

namespace host {

struct TerminalOptions {
    GfxKind gfx = GfxKind::Auto; // auto: probe the terminal
    int max_frames_per_second = 60;
    HostActions actions;
};

// The terminal's host keys (never seen by the PC).
namespace terminal_keys {
constexpr uint16_t kQuit = 0x1B1D; // Ctrl+]
} // namespace terminal_keys

// The PC shown on /dev/tty: text mode as characters, graphics modes as pixels or blocks,
// keys decoded into PC key codes, the status line on a row of its own below the screen
// when the terminal has one. The terminal is given back when the console is destroyed.
class TerminalConsole : public PacedConsole {
public:
    TerminalConsole(std::unique_ptr<terminal::TtyGuard> tty, TerminalOptions options,
                    terminal::ColourDepth depth, terminal::GraphicsKind graphics);

    terminal::GraphicsKind graphics() const { return painter_.graphics(); }
    terminal::ColourDepth depth() const { return painter_.depth(); }
    void set_cell_shape(terminal::CellShape cell) { painter_.set_cell_shape(cell); }
    // Keys read before the console was first idle (during the probe) are kept for the PC.
    void keep_events(std::vector<terminal::InputEvent> events);

private:
    uint64_t draw(pc::Pc& pc, bool full) override;
    void read_host(pc::Pc& pc, int64_t wait_us, std::vector<HostInput>& out) override;
    std::optional<uint64_t> host_deadline_us() const override { return decoder_.deadline_us(); }
    HostInput mouse_input(pc::Pc& pc, const terminal::MouseReport& report);

    std::unique_ptr<terminal::TtyGuard> tty_;
    terminal::Painter painter_;
    terminal::KeyDecoder decoder_;
    std::vector<terminal::InputEvent> events_;
    terminal::TermSize size_;
    std::string shown_status_;
    int mouse_held_ = 0; // the PC's buttons the terminal reports held
};

// Opens /dev/tty, takes it over and finds how to show graphics (the probe, unless
// `options.gfx` says). Empty with the reason in `error` when there is no terminal.
std::unique_ptr<TerminalConsole> open_terminal_console(const TerminalOptions& options,
                                                       std::string& error);

} // namespace host
