/*
 * Paces a PC program against the host. A wait the program makes enters through idle(), which shows
 * due frames, takes host input and sleeps for as long as the kind of wait allows. Input goes from
 * read_host() into inputs_, then through handle() to the mouse, a host action or keys_, and
 * deliver() moves keys_ on into the PC's keyboard buffer. present() compares the card's generation
 * and the status key with those last shown to decide whether draw() runs. Ending is sticky: Quit
 * sets quit_ and throws pc::SessionEnd, and later calls of idle() throw it again.
 */
#include "host/pacer.h"

#include "pc/dos/dos.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <algorithm>

namespace host {

namespace {

// How often a program that polls while it works makes us look at host input.
constexpr uint64_t kPollReadIntervalUs = 1000;
// The longest a key wait sleeps before looking round again.
constexpr int64_t kMaxSleepUs = 250'000;

// Both times are unsigned, so a deadline already passed has to give 0 here; subtracting would wrap
// round to a huge wait.
int64_t until(uint64_t deadline_us, uint64_t now_us) {
    return deadline_us > now_us ? int64_t(deadline_us - now_us) : 0;
}

// The floppy drive the host keys work on: the one with several disks, else an empty one.
std::optional<char> floppy(pc::Pc& pc) {
    if (auto drive = pc.dos().first_floppy())
        return drive;
    for (char letter : {'A', 'B'})
        if (pc.dos().drive_empty(letter))
            return letter;
    return std::nullopt;
}

// "A: disk 1 of 2", "A: no disk", or empty when there is no such floppy drive.
std::string disk_text(pc::Pc& pc) {
    auto drive = floppy(pc);
    if (!drive)
        return {};
    if (pc.dos().drive_empty(*drive))
        return std::string(1, *drive) + ": no disk";
    // Disks are indexed from 0 and shown from 1, so index 0 of two reads "A: disk 1 of 2".
    return std::string(1, *drive) + ": disk " + std::to_string(pc.dos().current_disk(*drive) + 1) +
           " of " + std::to_string(pc.dos().disk_count(*drive));
}

} // namespace

// The clamp keeps the divisor from being zero and a negative rate from turning into a huge
// unsigned one. A limit of 60 gives 1,000,000 / 60 = 16,666 us between frames; 0 is taken as 1.
PacedConsole::PacedConsole(int max_frames_per_second, HostActions actions)
    : actions_(std::move(actions)),
      frame_interval_us_(1'000'000 / uint64_t(std::clamp(max_frames_per_second, 1, 1000))) {}

uint64_t PacedConsole::host_now_us() const {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - start_).count());
}

// Raising the id changes status_key() even if the text repeats, so a frame falls due. Ids start at
// 1, which leaves 0 for no notice.
void PacedConsole::show_notice(std::string text) {
    notice_ = std::move(text);
    ++notice_id_;
    notice_until_us_ = host_now_us() + kNoticeUs;
}

PacedConsole::StatusKey PacedConsole::status_key(pc::Pc& pc) const {
    StatusKey key;
    if (auto drive = floppy(pc)) {
        key.disk = pc.dos().current_disk(*drive);
        key.disks = pc.dos().disk_count(*drive);
        key.empty = pc.dos().drive_empty(*drive);
    }
    // Once the time runs out the field stays 0, which differs from shown_status_ and so brings the
    // frame that takes the notice away.
    if (notice_id_ && host_now_us() < notice_until_us_)
        key.notice = notice_id_;
    return key;
}

std::string PacedConsole::status_line(pc::Pc& pc) const {
    if (notice_id_ && host_now_us() < notice_until_us_)
        return notice_;
    std::string disks = disk_text(pc);
    if (disks.empty())
        return disks;
    auto drive = floppy(pc);
    if (pc.dos().drive_empty(*drive)) {
        // The choice wraps round: with two disks and index 1 current, (1 + 1) % 2 is 0 and the
        // line offers disk 1.
        const int next = (pc.dos().current_disk(*drive) + 1) % pc.dos().disk_count(*drive);
        return disks + ", F12 puts in disk " + std::to_string(next + 1);
    }
    return disks + ", F12 next";
}

void PacedConsole::idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) {
    // Once ended, the session stays ended for every later wait.
    if (quit_)
        throw pc::SessionEnd{0};
    switch (why) {
    case pc::Idle::KeyWait: {
        // The program has drawn all it will: show it at once.
        deliver(pc);
        // Counted before the loop, so a mouse event from here on ends the wait even though no key
        // came.
        uint64_t mouse_events = pc.mouse().event_count();
        while (pc.keyboard().empty() && pc.mouse().event_count() == mouse_events)
            pump(pc, kMaxSleepUs, Frame::Now);
        break;
    }
    case pc::Idle::Poll: poll(pc, until_us); break;
    case pc::Idle::Delay:
        // Real time: wait it out here, showing frames and taking keys meanwhile. Machine
        // time moves only by the program's own account, so one look is all.
        pump(pc, 0, Frame::WhenDue);
        if (pc.clock().mode() != pc::TimeMode::Real)
            break;
        // Host input can end a pump early, so the PC's clock is read again on each turn and a key
        // does not shorten the delay.
        for (uint64_t now = pc.clock().now_us(); now < until_us; now = pc.clock().now_us())
            pump(pc, std::min(int64_t(until_us - now), kMaxSleepUs), Frame::WhenDue);
        break;
    }
}

// Counts polls that follow within kBackToBackUs of the last one's return with the generation
// unchanged. The ninth poll of such a run brings quiet_polls_ to 8, and from then on the call
// sleeps in pump(). Otherwise host input is read once kPollReadIntervalUs has passed, or at once
// while keys_ holds something, and the remaining polls cost no more than a look for a due frame.
void PacedConsole::poll(pc::Pc& pc, uint64_t until_us) {
    uint64_t now = host_now_us();
    uint64_t generation = pc.vga().generation();
    bool back_to_back = now - poll_returned_us_ < kBackToBackUs && generation == poll_generation_;
    quiet_polls_ = back_to_back ? quiet_polls_ + 1 : 0;
    if (quiet_polls_ >= kIdlePolls && keys_.empty() && pc.keyboard().empty()) {
        // Nothing but polling: rest on host input until the next event anything waits for.
        int64_t slice = kMaxSliceUs;
        uint64_t pc_now = pc.clock().now_us();
        if (pc.clock().mode() == pc::TimeMode::Real && until_us > pc_now)
            slice = std::min(slice, int64_t(until_us - pc_now));
        pump(pc, slice, Frame::WhenDue);
    } else if (now - last_read_us_ >= kPollReadIntervalUs || !keys_.empty()) {
        pump(pc, 0, Frame::WhenDue);
    } else {
        present(pc, Frame::WhenDue);
    }
    // Both are taken after the work above, so time slept here does not count as a gap and the run
    // of quiet polls goes on.
    poll_generation_ = pc.vga().generation();
    poll_returned_us_ = host_now_us();
}

void PacedConsole::pump(pc::Pc& pc, int64_t wait_us, Frame frame) {
    present(pc, frame);
    deliver(pc);
    // The waiting program already has a key, so it gets control back before the host is read.
    if (frame == Frame::Now && !pc.keyboard().empty())
        return;

    // Wake for whatever falls due first.
    uint64_t now = host_now_us();
    if (auto deadline = host_deadline_us())
        wait_us = std::min(wait_us, until(*deadline, now));
    // A frame held back by the rate limit shortens the wait: last shown at 100,000 us, interval
    // 16,666, now 110,000 leaves 6,666 us. Without the can_draw() test, an overdue frame that
    // cannot be drawn would make the wait 0 and spin.
    if (frame_pending(pc) && can_draw())
        wait_us = std::min(wait_us, until(last_present_us_ + frame_interval_us_, now));
    if (notice_id_ && now < notice_until_us_)
        wait_us = std::min(wait_us, until(notice_until_us_, now));
    inputs_.clear();
    read_host(pc, std::max<int64_t>(wait_us, 0), inputs_);
    last_read_us_ = host_now_us();
    for (const HostInput& input : inputs_)
        handle(pc, input);
    deliver(pc);
    present(pc, frame);
}

void PacedConsole::handle(pc::Pc& pc, const HostInput& input) {
    switch (input.kind) {
    case HostInput::Kind::Key:
        if (frame_log_)
            frame_log_->key(input.key);
        keys_.push_back(input.key);
        break;
    case HostInput::Kind::Mouse:
        // Keys typed before it reach the program first.
        deliver(pc);
        if (input.across >= 0 && input.down >= 0)
            pc.mouse().move_to_fraction(std::min(input.across, 0.9999),
                                        std::min(input.down, 0.9999));
        if (input.buttons >= 0)
            pc.mouse().set_buttons(uint8_t(input.buttons));
        pc.mouse().turn_wheel(input.wheel);
        break;
    case HostInput::Kind::NextDisk:
    case HostInput::Kind::Eject: {
        auto& action = input.kind == HostInput::Kind::Eject ? actions_.eject : actions_.next_disk;
        if (action)
            action(pc);
        // Asked after the action, so the notice tells what is in the drive now.
        if (std::string disks = disk_text(pc); !disks.empty())
            show_notice(disks);
        break;
    }
    case HostInput::Kind::Screenshot:
        if (actions_.screenshot)
            show_notice(actions_.screenshot(pc));
        break;
    case HostInput::Kind::Quit: quit_ = true; throw pc::SessionEnd{0};
    case HostInput::Kind::Redraw: redraw_ = true; break;
    }
}

void PacedConsole::deliver(pc::Pc& pc) {
    // A key that push() refuses stays at the front, so typing order is kept and a later call tries
    // it again.
    while (!keys_.empty() && pc.keyboard().push(keys_.front()))
        keys_.pop_front();
}

bool PacedConsole::frame_pending(pc::Pc& pc) const {
    return redraw_ || !ever_presented_ || pc.vga().generation() != shown_generation_ ||
           status_key(pc) != shown_status_ || wants_draw();
}

void PacedConsole::present(pc::Pc& pc, Frame frame) {
    if (!frame_pending(pc) || !can_draw())
        return;
    uint64_t now = host_now_us();
    if (frame == Frame::WhenDue && ever_presented_ && now < last_present_us_ + frame_interval_us_)
        return;
    // Generation and status are noted, and redraw_ cleared, before draw() runs. A change or
    // request_redraw() during the drawing then still leaves a frame pending.
    uint64_t generation = pc.vga().generation();
    StatusKey status = status_key(pc);
    bool full = redraw_;
    redraw_ = false;
    bool changed = !ever_presented_ || generation != shown_generation_;
    uint64_t bytes = draw(pc, full);
    if (frame_log_)
        frame_log_->frame(pc.vga().text_mode(), bytes, changed);
    ever_presented_ = true;
    shown_generation_ = generation;
    shown_status_ = status;
    last_present_us_ = now;
}

} // namespace host
