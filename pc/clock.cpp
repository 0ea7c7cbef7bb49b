/*
 * Reads time in microseconds from one of two sources: a counter that moves only when pass_us or
 * advance_to_us pushes it, or the host's steady clock counted from construction. Tick numbers are
 * worked out from that reading.
 */
#include "pc/clock.h"

#include "pc/speaker.h"

#include <chrono>

namespace pc {

namespace {

uint64_t steady_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

Clock::Clock(TimeMode mode) : mode_(mode), real_start_us_(steady_us()) {}

uint64_t Clock::now_us() const {
    return mode_ == TimeMode::Machine ? machine_us_ : steady_us() - real_start_us_;
}

void Clock::pass_us(uint64_t us) {
    if (mode_ == TimeMode::Machine)
        machine_us_ += us;
}

void Clock::advance_to_us(uint64_t target_us) {
    if (mode_ == TimeMode::Machine && machine_us_ < target_us)
        machine_us_ = target_us;
}

namespace {

// The BIOS counts every 65536th period of the timer.
constexpr uint64_t kPitHz = kTimerHz;
constexpr uint64_t kPeriodsPerTick = 65536;

} // namespace

uint32_t Clock::ticks() const {
    return static_cast<uint32_t>(now_us() * kPitHz / kPeriodsPerTick / 1000000ull);
}

uint64_t Clock::next_tick_us() const {
    // The division below rounds up because ticks() rounds down; rounding down here could name a
    // moment at which ticks() still reads the old number.
    uint64_t next = uint64_t(ticks()) + 1;
    // The first microsecond at which ticks() reads `next`.
    return (next * kPeriodsPerTick * 1000000ull + kPitHz - 1) / kPitHz;
}

} // namespace pc
