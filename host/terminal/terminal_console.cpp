/*
 * Shows the emulated PC's screen on a terminal and turns what the terminal sends back into input
 * for the PC or the host. open_terminal_console takes over the terminal, asks what it can show and
 * builds the console from the answers. From then on draw puts a frame and a status query into
 * output_, write_waiting sends as much as fits, and read_host sends the rest and decodes keys,
 * mouse reports and the answer. output_, written_ and awaiting_ tie these together: can_draw holds
 * the next frame back until the last is written and answered.
 */
#include "host/terminal/terminal_console.h"

#include "host/terminal/ansi_renderer.h"
#include "host/terminal/colour_choice.h"
#include "host/terminal/probe.h"
#include "pc/keycodes.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace host {

namespace {

using terminal::InputEvent;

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

// The base class moves just the actions out of options, so answer_timeout_us can still be read
// afterwards.
TerminalConsole::TerminalConsole(std::unique_ptr<terminal::TtyGuard> tty, TerminalOptions options,
                                 terminal::ColourDepth depth, terminal::GraphicsKind graphics)
    : PacedConsole(options.max_frames_per_second, std::move(options.actions)), tty_(std::move(tty)),
      painter_(depth, graphics), answer_timeout_us_(options.answer_timeout_us) {
    size_ = tty_->size();
}

// Mouse reports and probe replies in the list are dropped; they mean nothing to the PC once the
// probe is over.
void TerminalConsole::keep_events(std::vector<InputEvent> events) {
    for (const InputEvent& e : events)
        if (e.kind == InputEvent::Kind::Key)
            keep_key(e.key);
}

TerminalConsole::~TerminalConsole() {
    // The query sits at the end of the frame, so the rest must go out before its answer can come.
    // write_all waits for room, where write_some would give up.
    if (output_waiting())
        tty_->write_all(std::string_view(output_).substr(written_));
    // The answer to the last query would otherwise be typed into the shell.
    auto start = std::chrono::steady_clock::now();
    // A terminal that stays silent delays the exit by about a second at most.
    while (awaiting_ && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        pollfd p{tty_->fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (p.revents & (POLLHUP | POLLERR))
            break;
        read_terminal();
        events_.clear();
        // The time passed is ahead by the escape timeout, so the decoder does not hold back an
        // unfinished sequence for a later call that will not come. Keys found here are dropped.
        decoder_.take(host_now_us() + terminal::KeyDecoder::kEscTimeoutUs, events_);
        for (const InputEvent& e : events_)
            if (e.kind == InputEvent::Kind::Reply && e.reply == kStatusAnswer)
                awaiting_ = false;
    }
}

// Returns the bytes of the frame without the status query, or 0 when nothing on the screen had to
// change.
uint64_t TerminalConsole::draw(pc::Pc& pc, bool full) {
    // A row below the PC's screen, when there is one, carries the status line.
    bool status_row = size_.rows > pc::TextFrame::kRows;
    // A picture that moves is drawn as coarsely as the terminal's speed asks; one that has
    // stood still since (nothing else brings us here unchanged) finer, then whole.
    bool moved = pc.vga().generation() != drawn_generation_ || full;
    int detail = detail_.detail();
    if (moved) {
        drawn_generation_ = pc.vga().generation();
        changed_us_ = host_now_us();
        sharpened_ = Sharpened::No;
    } else if (auto at = sharpen_at(); at && host_now_us() >= *at) {
        // If no draw came between the two limits, the finest step is taken directly: a picture
        // still for 2.1 s goes from No to Finest.
        bool finest = host_now_us() >= changed_us_ + kFinestUs;
        sharpened_ = finest ? Sharpened::Finest : Sharpened::Sharper;
        // When nothing finer fits the budget the detail stays as it is, but sharpened_ has moved
        // on, so the same step is not tried again.
        detail = sharper_detail(pc, finest ? kFinestBudgetUs : kSharperBudgetUs)
                     .value_or(painter_.detail());
    } else {
        detail = painter_.detail(); // the status line alone
    }
    painter_.set_detail(detail);
    std::string bytes = painter_.paint(pc.vga(), size_, full);
    if (status_row) {
        std::string status = status_line(pc);
        // A clear wipes the status row too, so it must be written again even if its text is the
        // same.
        bool cleared = full || bytes.find("\x1b[2J") != std::string::npos;
        if (cleared || status != shown_status_) {
            bytes += terminal::render_status_row(size_, status);
            shown_status_ = status;
        }
    }
    // Leaving here sends no query, so awaiting_ is not set for a frame that does not exist.
    if (bytes.empty())
        return 0;
    size_t size = bytes.size();
    // This replaces the whole buffer, so the previous frame must have been written out; can_draw
    // tells when that is so.
    output_ = std::move(bytes);
    written_ = 0;
    if (answers_) {
        output_ += kStatusQuery;
        awaiting_ = true;
        // The clock starts before the first byte is written, so the measured time covers sending
        // as well as showing. Sharpened redraws and status updates are not marked as moving
        // pictures.
        handed_ = {host_now_us(), size, !pc.vga().text_mode() && moved, detail};
    }
    write_waiting();
    return size;
}

// Once answers_ is false no query is sent and awaiting_ stays false, so unwritten output alone
// holds a frame back.
bool TerminalConsole::can_draw() const {
    return !output_waiting() && !awaiting_;
}

// For a coarse picture drawn at 1,000,000 us this gives 1,300,000, then 3,000,000 after the first
// sharpening, then nothing.
std::optional<uint64_t> TerminalConsole::sharpen_at() const {
    if (!painter_.coarse() || sharpened_ == Sharpened::Finest)
        return std::nullopt;
    return changed_us_ + (sharpened_ == Sharpened::No ? kSharperUs : kFinestUs);
}

bool TerminalConsole::wants_draw() const {
    auto at = sharpen_at();
    return at && can_draw() && host_now_us() >= *at;
}

std::optional<int> TerminalConsole::sharper_detail(pc::Pc& pc, uint64_t budget_us) {
    auto room = detail_.bytes_within(budget_us);
    // Without an estimate of what fits, the finest detail is chosen outright.
    if (!room)
        return 1;
    // Lower numbers are finer, so the first that fits is the best. At detail 4 with room for
    // 50,000 bytes, trial sizes of 90,000 and 40,000 for details 1 and 2 give 2. Painting on a
    // copy leaves the real painter's state untouched.
    for (int detail = 1; detail < painter_.detail(); ++detail) {
        terminal::Painter trial = painter_;
        trial.set_detail(detail);
        if (trial.paint(pc.vga(), size_, false).size() <= *room)
            return detail;
    }
    return std::nullopt;
}

std::optional<uint64_t> TerminalConsole::host_deadline_us() const {
    std::optional<uint64_t> deadline = decoder_.deadline_us();
    auto sooner = [&](uint64_t at) { deadline = deadline ? std::min(*deadline, at) : at; };
    // While a frame is still outstanding the sharpening cannot be drawn, and a deadline already
    // past would wake the loop for nothing.
    if (auto at = sharpen_at(); at && can_draw())
        sooner(*at);
    // Until the frame is fully written, taken_us_ still belongs to an earlier one.
    if (awaiting_ && !output_waiting())
        sooner(taken_us_ + answer_timeout_us_);
    return deadline;
}

void TerminalConsole::write_waiting() {
    while (output_waiting()) {
        size_t n = tty_->write_some(std::string_view(output_).substr(written_));
        if (n == 0)
            return;
        written_ += n;
    }
    // Reached once the last byte is taken, so the answer timeout does not count the time a slow
    // terminal needs to accept the frame.
    taken_us_ = host_now_us();
}

void TerminalConsole::read_terminal() {
    char buf[4096];
    for (;;) {
        // In raw mode an empty read means nothing more is there; a hang-up shows in poll.
        ssize_t n = ::read(tty_->fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        decoder_.feed(std::string_view(buf, size_t(n)), host_now_us());
        // A short read means the input is drained; a full buffer may have more behind it.
        if (size_t(n) < sizeof buf)
            return;
    }
}

void TerminalConsole::read_host(pc::Pc& pc, int64_t wait_us, std::vector<HostInput>& out) {
    // Waits for input, feeding the terminal the frame it is taking meanwhile, and returns
    // early when the terminal is ready for the next frame.
    uint64_t end_us = host_now_us() + uint64_t(std::max<int64_t>(wait_us, 0));
    for (;;) {
        bool writing = output_waiting();
        // POLLOUT is asked for only with output waiting, since a terminal with room would
        // otherwise end each poll at once.
        pollfd p{tty_->fd(), short(POLLIN | (writing ? POLLOUT : 0)), 0};
        uint64_t now = host_now_us();
        // Rounded up, so 1,500 us waits 2 ms and the last fraction of a millisecond does not
        // become a busy loop.
        int timeout_ms = end_us > now ? int((end_us - now + 999) / 1000) : 0;
        int ready = ::poll(&p, 1, timeout_ms);
        if (ready > 0 && (p.revents & POLLOUT))
            write_waiting();
        if (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            read_terminal();
            // The terminal has gone: nobody can answer the program any more.
            if (p.revents & (POLLHUP | POLLERR))
                throw pc::SessionEnd{1};
            break;
        }
        // Goes round again only if a write made progress possible but left bytes over and time
        // remains. A signal also ends the wait, so the flags below are seen promptly.
        if (ready <= 0 || !writing || !output_waiting() || host_now_us() >= end_us)
            break;
    }
    // Taken before the test below, where || would skip the call after a resize and leave the flag
    // set for the next round.
    bool resumed = tty_->take_resumed();
    if (tty_->take_resized() || resumed) {
        size_ = tty_->size();
        // An answer due while we were stopped may have gone to the shell.
        awaiting_ = false;
        out.push_back({HostInput::Kind::Redraw});
    }
    if (resumed) {
        // The screen was given back mid-frame: the rest would show as stray text before
        // the whole screen is drawn again.
        output_.clear();
        written_ = 0;
    }
    // Giving up is lasting: nothing sets answers_ again, and an answer that comes later is ignored
    // because awaiting_ is false.
    if (awaiting_ && !output_waiting() && host_now_us() >= taken_us_ + answer_timeout_us_) {
        answers_ = false;
        awaiting_ = false;
    }
    events_.clear();
    // The real time is passed here, so an unfinished escape sequence stays in the decoder;
    // host_deadline_us includes the decoder's own deadline to come back for it.
    decoder_.take(host_now_us(), events_);
    for (const InputEvent& e : events_) {
        if (e.kind == InputEvent::Kind::Reply && e.reply == kStatusAnswer && awaiting_) {
            awaiting_ = false;
            detail_.answered(handed_.bytes, handed_.picture, handed_.detail,
                             host_now_us() - handed_.us);
        }
        if (e.kind == InputEvent::Kind::Mouse)
            out.push_back(mouse_input(pc, e.mouse));
        if (e.kind != InputEvent::Kind::Key)
            continue;
        switch (e.key) {
        case pc::key::kF12: out.push_back({HostInput::Kind::NextDisk}); break;
        case pc::key::kShiftF12: out.push_back({HostInput::Kind::Eject}); break;
        case pc::key::kF11: out.push_back({HostInput::Kind::Screenshot}); break;
        case terminal_keys::kQuit: out.push_back({HostInput::Kind::Quit}); break;
        default: out.push_back({HostInput::Kind::Key, e.key}); break;
        }
    }
}

// Gives the position as fractions of the PC's screen, and leaves across and down unset when the
// pointer is outside it.
HostInput TerminalConsole::mouse_input(pc::Pc& pc, const terminal::MouseReport& report) {
    using Action = terminal::MouseReport::Action;
    HostInput in{HostInput::Kind::Mouse};
    // The cells the PC's screen covers: the text screen centred, a picture where it is placed.
    terminal::Placement area;
    if (pc.vga().text_mode()) {
        area = {(size_.rows - pc::TextFrame::kRows) / 2,
                (size_.columns - pc::TextFrame::kColumns) / 2, pc::TextFrame::kColumns,
                pc::TextFrame::kRows};
    } else {
        area = terminal::image_placement(size_, painter_.cell_shape(), painter_.graphics());
    }
    int row = report.row - area.top, column = report.column - area.left;
    if (area.columns > 0 && area.rows > 0 && row >= 0 && column >= 0 && row < area.rows &&
        column < area.columns) {
        // The half aims at the middle of the cell: column 0 of 80 gives 0.00625, and the result
        // stays strictly between 0 and 1.
        in.across = (column + 0.5) / area.columns;
        in.down = (row + 0.5) / area.rows;
    }
    // The middle button is not the PC's.
    int bit = report.button == 0 ? pc::Mouse::kLeft : report.button == 2 ? pc::Mouse::kRight : 0;
    // For other buttons bit is 0, so a press or release leaves mouse_held_ as it was.
    switch (report.action) {
    case Action::Press: mouse_held_ |= bit; break;
    case Action::Release: mouse_held_ &= ~bit; break;
    case Action::Motion:
        // Motion tells which button is held; none (3) means all are up.
        if (report.button == 3)
            mouse_held_ = 0;
        break;
    case Action::WheelUp: in.wheel = -1; break;
    case Action::WheelDown: in.wheel = 1; break;
    }
    // Sent even from outside the screen, so a button released there does not stay down in the PC.
    in.buttons = mouse_held_;
    return in;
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
    // A forced image kind is asked for too: a terminal that does not answer for it would
    // show a blank screen.
    bool forced_images = options.gfx == GfxKind::Kitty || options.gfx == GfxKind::Sixel;
    // Without a probe, as for Auto inside tmux, probe keeps its defaults and the choices below see
    // no answers.
    if ((options.gfx == GfxKind::Auto && !inside_tmux) || forced_images) {
        tty->write_all(terminal::kProbeQuery);
        terminal::KeyDecoder decoder;
        auto start = std::chrono::steady_clock::now();
        auto elapsed_us = [&] {
            return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
        };
        while (!probe.done) {
            // The limit covers the whole probe, not one read: after 150 ms, 50 ms are left.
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
            // The list keeps growing and is read afresh each time, so answers arriving in separate
            // reads are still put together.
            probe = terminal::read_probe_answers(events);
        }
        // Keys typed during the probe still count.
        decoder.take(elapsed_us() + terminal::KeyDecoder::kEscTimeoutUs, events);
    }
    terminal::GraphicsKind graphics = options.gfx == GfxKind::Auto
                                          ? terminal::choose_graphics(probe, inside_tmux)
                                          : forced_graphics(options.gfx);
    std::string warning;
    if ((graphics == terminal::GraphicsKind::Kitty && !probe.kitty) ||
        (graphics == terminal::GraphicsKind::Sixel && !probe.sixel)) {
        const char* kind = graphics == terminal::GraphicsKind::Kitty ? "kitty" : "sixel";
        warning = std::string("--gfx=") + kind + ": the terminal did not answer for " + kind +
                  " graphics; graphics modes were shown as blocks";
        graphics = terminal::GraphicsKind::Blocks;
    }
    terminal::ColourEvidence colours;
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    colours.term = env("TERM");
    colours.colorterm = env("COLORTERM");
    terminal::read_terminfo(colours.term, colours);
    colours.inside_tmux = inside_tmux;
    if (inside_tmux)
        colours.tmux_rgb = terminal::ask_tmux_for_rgb();
    // Answering for kitty graphics counts as evidence of RGB colour too.
    colours.terminal_rgb = probe.rgb || probe.kitty;
    terminal::ColourDepth depth = terminal::choose_depth(colours);
    terminal::CellShape cell;
    auto [cell_w, cell_h] = tty->cell_pixels();
    // The probe's cell size comes first, then the window's pixel size divided by its cells; with
    // neither, cell keeps its default shape.
    if (probe.cell_width_px > 0) {
        cell = {probe.cell_width_px, probe.cell_height_px};
    } else if (cell_w > 0 && cell_h > 0) {
        cell = {cell_w, cell_h};
    }
    // tty is given away here, so anything asked of it, such as cell_pixels, has to come earlier.
    auto console = std::make_unique<TerminalConsole>(std::move(tty), options, depth, graphics);
    console->set_cell_shape(cell);
    console->keep_events(std::move(events));
    if (!warning.empty())
        console->add_warning(std::move(warning));
    return console;
}

} // namespace host
