#pragma once

#include "host/frame_log.h"
#include "pc/console.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One thing the host's user did, as a front-end reads it.
struct HostInput {
    enum class Kind {
        Key,        // a PC key code for the program
        Mouse,      // the mouse moved, its buttons changed or its wheel turned
        NextDisk,   // the disk key: the next disk into the floppy drive
        Eject,      // the eject key: the disk out of the floppy drive
        Screenshot, // the screenshot key
        Quit,       // the quit key, or the window closed: the session ends at once
        Redraw,     // the front-end's surface was disturbed (resize, expose, resume)
    };
    Kind kind = Kind::Key;
    uint16_t key = 0; // for Key
    // For Mouse: where the pointer is as fractions of the PC's screen across and down
    // (negative: not over it, or not known), the buttons held (Mouse::kLeft | kRight;
    // negative: unchanged), wheel notches (negative up).
    double across = -1, down = -1;
    int buttons = -1;
    int wheel = 0;
};

// What the host keys do; the launcher knows the drives and how to write a picture.
struct HostActions {
    std::function<void(pc::Pc&)> next_disk;
    std::function<void(pc::Pc&)> eject;
    // Writes a screenshot; returns the line to show (the file it wrote, or why not).
    std::function<std::string(pc::Pc&)> screenshot;
};

// The part every showing front-end shares: when a frame is due, how long to wait for host
// input, the host keys, keys waiting for room in the PC's buffer, and the status line
// (the floppy drive's disks, or a short notice). A front-end only draws and reads input.
//
// A program that polls the keyboard in a tight loop makes the pacer wait on host input
// for a slice (up to the next frame, timer tick or front-end deadline), so an idle
// program costs no host CPU; a key still wakes it at once.
class PacedConsole : public pc::Console {
public:
    static constexpr uint64_t kNoticeUs = 3'000'000;
    // Polls this close together, with nothing shown changing, count as idle polling.
    static constexpr uint64_t kBackToBackUs = 50;
    static constexpr int kIdlePolls = 8;
    // The longest one idle slice lasts.
    static constexpr int64_t kMaxSliceUs = 50'000;

    void idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) final;

    // The line shown beside the PC's screen: a notice while it lasts, else the floppy
    // drive's disks ("A: disk 1 of 2, F12 next", "A: no disk, F12 puts in disk 2"); empty
    // when there is nothing to say.
    std::string status_line(pc::Pc& pc) const;
    // Shows `text` as the status line for kNoticeUs.
    void show_notice(std::string text);
    // Lines for standard error once the display is given back (a choice the user made
    // that could not be kept, a sound that could not start).
    const std::vector<std::string>& warnings() const { return warnings_; }
    void add_warning(std::string line) { warnings_.push_back(std::move(line)); }
    // Logs every key taken and frame shown from now on.
    void set_frame_log(std::unique_ptr<FrameLog> log) { frame_log_ = std::move(log); }

protected:
    PacedConsole(int max_frames_per_second, HostActions actions);

    // Draws the PC's display as it stands, everything when `full`; returns the bytes sent to
    // show it (0 where they are not counted).
    virtual uint64_t draw(pc::Pc& pc, bool full) = 0;
    // False while the front-end cannot take a frame yet (a terminal still showing the last
    // one): the newest picture is drawn once it can, and the ones between are dropped.
    // read_host must then wake when it becomes true.
    virtual bool can_draw() const { return true; }
    // True when the front-end has more to show of the display as it stands (a moving
    // picture it drew coarsely, now still): a frame is due though nothing changed.
    virtual bool wants_draw() const { return false; }
    // Waits up to `wait_us` (0: not at all) for host input and appends what came.
    virtual void read_host(pc::Pc& pc, int64_t wait_us, std::vector<HostInput>& out) = 0;
    // The host time by which read_host must run again (an Esc waiting for the rest of its
    // sequence, a tone to feed), if any.
    virtual std::optional<uint64_t> host_deadline_us() const { return std::nullopt; }

    // Microseconds on the host's steady clock since the console began.
    uint64_t host_now_us() const;
    void request_redraw() { redraw_ = true; }
    // A key read before the console was first idle.
    void keep_key(uint16_t code) { keys_.push_back(code); }

private:
    enum class Frame { WhenDue, Now };

    // Shows a due frame, reads host input waiting up to `wait_us`, hands keys to the PC.
    void pump(pc::Pc& pc, int64_t wait_us, Frame frame);
    void poll(pc::Pc& pc, uint64_t until_us);
    void present(pc::Pc& pc, Frame frame);
    bool frame_pending(pc::Pc& pc) const;
    void handle(pc::Pc& pc, const HostInput& input);
    void deliver(pc::Pc& pc);
    // What the status line depends on, so a change is seen without building the text.
    struct StatusKey {
        int disk = -1;
        int disks = 0;
        bool empty = false;
        uint64_t notice = 0;
        friend bool operator==(const StatusKey&, const StatusKey&) = default;
    };
    StatusKey status_key(pc::Pc& pc) const;

    using SteadyClock = std::chrono::steady_clock;
    SteadyClock::time_point start_ = SteadyClock::now();
    HostActions actions_;
    uint64_t frame_interval_us_;
    std::deque<uint16_t> keys_; // waiting for room in the PC's buffer
    std::vector<HostInput> inputs_;
    bool redraw_ = true;
    bool quit_ = false;
    bool ever_presented_ = false;
    uint64_t shown_generation_ = 0;
    StatusKey shown_status_;
    uint64_t last_present_us_ = 0;
    uint64_t last_read_us_ = 0;
    // Idle polling: when the last poll returned, what the card showed then, how many in a row.
    uint64_t poll_returned_us_ = 0;
    uint64_t poll_generation_ = 0;
    int quiet_polls_ = 0;
    std::vector<std::string> warnings_;
    std::unique_ptr<FrameLog> frame_log_;
    std::string notice_;
    uint64_t notice_id_ = 0; // 0: no notice
    uint64_t notice_until_us_ = 0;
};

} // namespace host
