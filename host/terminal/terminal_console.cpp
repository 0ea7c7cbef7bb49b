#include "host/terminal/terminal_console.h"

#include "host/terminal/probe.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace host {

namespace {

using terminal::InputEvent;

// How often a polling program makes us look at the terminal.
constexpr uint64_t kPollReadIntervalUs = 1000;
// The longest a key wait sleeps before looking at the signal flags again.
constexpr int64_t kMaxSleepUs = 250'000;
// The longest the probe waits for the terminal's answers.
constexpr int kProbeTimeoutMs = 200;

terminal::GraphicsKind forced_graphics(GfxKind gfx) {
    switch (gfx) {
    case GfxKind::Kitty: return terminal::GraphicsKind::Kitty;
    case GfxKind::Sixel: return terminal::GraphicsKind::Sixel;
    default: return terminal::GraphicsKind::Blocks;
    }
}

} // namespace

TerminalConsole::TerminalConsole(std::unique_ptr<terminal::TtyGuard> tty, TerminalOptions options,
                                 terminal::ColourDepth depth, terminal::GraphicsKind graphics)
    : tty_(std::move(tty)), options_(std::move(options)), painter_(depth, graphics),
      frame_interval_us_(1'000'000 / uint64_t(std::max(1, options_.max_frames_per_second))) {
    size_ = tty_->size();
}

void TerminalConsole::keep_events(std::vector<InputEvent> events) {
    for (const InputEvent& e : events)
        if (e.kind == InputEvent::Kind::Key)
            keys_.push_back(e.key);
}

uint64_t TerminalConsole::steady_us() const {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start_).count());
}

void TerminalConsole::idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) {
    switch (why) {
    case pc::Idle::KeyWait:
        deliver(pc);
        while (pc.keyboard().empty())
            pump(pc, kMaxSleepUs, true);
        break;
    case pc::Idle::Poll:
        if (steady_us() - last_read_us_ >= kPollReadIntervalUs || !keys_.empty())
            pump(pc, 0, false);
        else
            present(pc, false);
        break;
    case pc::Idle::Delay:
        // Real time: wait it out here, showing frames and taking keys meanwhile. Machine
        // time moves only by the program's own account, so one look is all.
        if (pc.clock().mode() != pc::TimeMode::Real) {
            pump(pc, 0, false);
            break;
        }
        for (uint64_t now = pc.clock().now_us(); now < until_us; now = pc.clock().now_us())
            pump(pc, std::min(int64_t(until_us - now), kMaxSleepUs), false);
        break;
    }
}

void TerminalConsole::pump(pc::Pc& pc, int64_t wait_us, bool present_now) {
    if (tty_->take_resized()) {
        size_ = tty_->size();
        redraw_ = true;
    }
    if (tty_->take_resumed()) {
        size_ = tty_->size();
        redraw_ = true;
    }
    present(pc, present_now);
    deliver(pc);
    if (present_now && !pc.keyboard().empty())
        return;

    // Wake for the Esc timeout and for a frame that the cap holds back.
    uint64_t now = steady_us();
    if (auto deadline = decoder_.deadline_us())
        wait_us = std::min(wait_us, int64_t(*deadline > now ? *deadline - now : 0));
    bool frame_waiting = redraw_ || pc.vga().generation() != shown_generation_;
    if (frame_waiting) {
        uint64_t due = last_present_us_ + frame_interval_us_;
        wait_us = std::min(wait_us, int64_t(due > now ? due - now : 0));
    }
    read_input(wait_us);

    std::vector<InputEvent> events;
    decoder_.take(steady_us(), events);
    for (const InputEvent& e : events) {
        if (e.kind != InputEvent::Kind::Key)
            continue;
        if (e.key == pc::key::kF12) {
            if (options_.on_disk_key)
                options_.on_disk_key(pc);
            continue;
        }
        keys_.push_back(e.key);
    }
    deliver(pc);
    present(pc, present_now);
}

void TerminalConsole::read_input(int64_t wait_us) {
    pollfd p{tty_->fd(), POLLIN, 0};
    int timeout_ms = wait_us <= 0 ? 0 : int((wait_us + 999) / 1000);
    int ready = ::poll(&p, 1, timeout_ms);
    last_read_us_ = steady_us();
    if (ready <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
        return;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(tty_->fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        decoder_.feed(std::string_view(buf, size_t(n)), steady_us());
        if (size_t(n) < sizeof buf)
            break;
    }
    if (p.revents & (POLLHUP | POLLERR)) {
        // The terminal has gone: nobody can answer the program any more.
        throw pc::SessionEnd{1};
    }
}

void TerminalConsole::deliver(pc::Pc& pc) {
    while (!keys_.empty() && pc.keyboard().push(keys_.front()))
        keys_.pop_front();
}

void TerminalConsole::present(pc::Pc& pc, bool ignore_cap) {
    uint64_t generation = pc.vga().generation();
    if (!redraw_ && ever_presented_ && generation == shown_generation_)
        return;
    uint64_t now = steady_us();
    if (!ignore_cap && ever_presented_ && now < last_present_us_ + frame_interval_us_)
        return;
    std::string bytes = painter_.paint(pc.vga(), size_, redraw_);
    if (!bytes.empty())
        tty_->write_all(bytes);
    redraw_ = false;
    ever_presented_ = true;
    shown_generation_ = generation;
    last_present_us_ = now;
}

std::unique_ptr<TerminalConsole> open_terminal_console(const TerminalOptions& options,
                                                       std::string& error) {
    auto tty = terminal::TtyGuard::open(error);
    if (!tty)
        return nullptr;
    const char* tmux = std::getenv("TMUX");
    bool inside_tmux = tmux && *tmux;
    terminal::ProbeResult probe;
    std::vector<InputEvent> events;
    if (options.gfx == GfxKind::Auto && !inside_tmux) {
        tty->write_all(terminal::kProbeQuery);
        terminal::KeyDecoder decoder;
        auto start = std::chrono::steady_clock::now();
        auto elapsed_us = [&] {
            return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
        };
        while (!probe.done) {
            int left_ms = kProbeTimeoutMs - int(elapsed_us() / 1000);
            if (left_ms <= 0)
                break;
            pollfd p{tty->fd(), POLLIN, 0};
            if (::poll(&p, 1, left_ms) <= 0)
                continue;
            char buf[512];
            ssize_t n = ::read(tty->fd(), buf, sizeof buf);
            if (n <= 0)
                continue;
            decoder.feed(std::string_view(buf, size_t(n)), elapsed_us());
            decoder.take(elapsed_us(), events);
            probe = terminal::read_probe_answers(events);
        }
        // Keys typed during the probe still count.
        decoder.take(elapsed_us() + terminal::KeyDecoder::kEscTimeoutUs, events);
    }
    terminal::GraphicsKind graphics = options.gfx == GfxKind::Auto
                                          ? terminal::choose_graphics(probe, inside_tmux)
                                          : forced_graphics(options.gfx);
    terminal::ColourDepth depth = terminal::choose_depth(std::getenv("COLORTERM"), probe.kitty);
    terminal::CellShape cell;
    auto [cell_w, cell_h] = tty->cell_pixels();
    if (probe.cell_width_px > 0) {
        cell = {probe.cell_width_px, probe.cell_height_px};
    } else if (cell_w > 0 && cell_h > 0) {
        cell = {cell_w, cell_h};
    }
    auto console = std::make_unique<TerminalConsole>(std::move(tty), options, depth, graphics);
    console->set_cell_shape(cell);
    console->keep_events(std::move(events));
    return console;
}

} // namespace host
