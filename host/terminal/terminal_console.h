#pragma once

#include "host/pacer.h"
#include "host/terminal/detail.h"
#include "host/terminal/gfx_kind.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/painter.h"
#include "host/terminal/tty_guard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Pc;
}

namespace host {

struct TerminalOptions {
    GfxKind gfx = GfxKind::Auto; // auto: probe the terminal
    int max_frames_per_second = 60;
    // A terminal that has not answered this long after taking a frame is taken not to
    // answer status queries at all; frames then follow as fast as it takes their bytes.
    uint64_t answer_timeout_us = 3'000'000;
    HostActions actions;
};

// The terminal's host keys (never seen by the PC).
namespace terminal_keys {
constexpr uint16_t kQuit = 0x1B1D; // Ctrl+]
} // namespace terminal_keys

// The PC shown on /dev/tty: text mode as characters, graphics modes as pixels or blocks,
// keys decoded into PC key codes, the status line on a row of its own below the screen
// when the terminal has one. The terminal is given back when the console is destroyed.
//
// A frame is written as the terminal takes it, never waited on, and ends with a status
// query; the next frame is drawn once the terminal has answered, so it has shown the one
// before. A terminal slower than the program so shows the newest picture each time and
// drops the ones between, and keys are read all the while.
class TerminalConsole : public PacedConsole {
public:
    // The status query that follows each frame, and the terminal's answer.
    static constexpr std::string_view kStatusQuery = "\x1b[5n";
    static constexpr std::string_view kStatusAnswer = "\x1b[0n";
    // A picture drawn coarsely because the terminal is slow is drawn again once it has
    // been still for kSharperUs, as finely as the terminal takes within kSharperBudgetUs,
    // and once still for kFinestUs as finely as it takes within kFinestBudgetUs (whole,
    // when it can), so a key meanwhile never waits long behind a sharper frame.
    static constexpr uint64_t kSharperUs = 300'000;
    static constexpr uint64_t kSharperBudgetUs = 150'000;
    static constexpr uint64_t kFinestUs = 2'000'000;
    static constexpr uint64_t kFinestBudgetUs = 400'000;
    TerminalConsole(std::unique_ptr<terminal::TtyGuard> tty, TerminalOptions options,
                    terminal::ColourDepth depth, terminal::GraphicsKind graphics);
    // Sends what is left of the last frame and takes the terminal's last answer, so it
    // does not reach the shell.
    ~TerminalConsole() override;

    terminal::GraphicsKind graphics() const { return painter_.graphics(); }
    terminal::ColourDepth depth() const { return painter_.depth(); }
    void set_cell_shape(terminal::CellShape cell) { painter_.set_cell_shape(cell); }
    // Keys read before the console was first idle (during the probe) are kept for the PC.
    void keep_events(std::vector<terminal::InputEvent> events);

private:
    uint64_t draw(pc::Pc& pc, bool full) override;
    bool can_draw() const override;
    bool wants_draw() const override;
    void read_host(pc::Pc& pc, int64_t wait_us, std::vector<HostInput>& out) override;
    std::optional<uint64_t> host_deadline_us() const override;
    HostInput mouse_input(pc::Pc& pc, const terminal::MouseReport& report);
    // Reads what the terminal sent into the decoder.
    void read_terminal();
    // Writes as much of the waiting output as the terminal takes now.
    void write_waiting();
    bool output_waiting() const { return written_ < output_.size(); }

    std::unique_ptr<terminal::TtyGuard> tty_;
    terminal::Painter painter_;
    terminal::KeyDecoder decoder_;
    std::vector<terminal::InputEvent> events_;
    terminal::TermSize size_;
    std::string shown_status_;
    int mouse_held_ = 0; // the PC's buttons the terminal reports held
    std::string output_; // the frame being written, `written_` bytes of it so far
    size_t written_ = 0;
    uint64_t answer_timeout_us_;
    bool answers_ = true;   // the terminal answers status queries (awaiting_ only then)
    bool awaiting_ = false; // a frame's query has no answer yet
    uint64_t taken_us_ = 0; // when the terminal took the last of that frame's bytes
    // The frame awaiting its answer, for learning how fast the terminal is.
    struct Handed {
        uint64_t us = 0; // when it was handed over
        uint64_t bytes = 0;
        bool picture = false; // a moving picture, not text
        int detail = 1;
    };
    Handed handed_;
    terminal::DetailControl detail_;
    uint64_t drawn_generation_ = 0; // the card's picture last drawn
    uint64_t changed_us_ = 0;       // when it was drawn
    enum class Sharpened { No, Sharper, Finest };
    Sharpened sharpened_ = Sharpened::No; // what became of that picture since
    // When the still picture is to be drawn finer next, if it is.
    std::optional<uint64_t> sharpen_at() const;
    // The finest detail the terminal takes within `budget_us`, if finer than now.
    std::optional<int> sharper_detail(pc::Pc& pc, uint64_t budget_us);
};

// Opens /dev/tty, takes it over and finds how to show graphics (the probe, unless
// `options.gfx` says). Empty with the reason in `error` when there is no terminal.
std::unique_ptr<TerminalConsole> open_terminal_console(const TerminalOptions& options,
                                                       std::string& error);

} // namespace host
