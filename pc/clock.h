#pragma once

#include <cstdint>

namespace pc {

// Real time runs by itself; machine time passes only while the program waits, so a
// scripted session runs as fast as the program allows and repeats exactly.
enum class TimeMode { Real, Machine };

class Clock {
public:
    explicit Clock(TimeMode mode);

    TimeMode mode() const { return mode_; }
    // Microseconds since the PC was switched on.
    uint64_t now_us() const;
    // The program waited for this long (a delay, a poll, a retrace wait). Moves machine
    // time; real time needs no help.
    void pass_us(uint64_t us);
    // Moves machine time forward to `target_us` if it is behind it.
    void advance_to_us(uint64_t target_us);
    // BIOS timer ticks (18.2 Hz) since switch-on.
    uint32_t ticks() const;
    // When the tick after now falls due.
    uint64_t next_tick_us() const;

private:
    TimeMode mode_;
    uint64_t machine_us_ = 0;
    uint64_t real_start_us_ = 0;
};

} // namespace pc
