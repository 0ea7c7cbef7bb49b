#include "pc/clock.h"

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

uint32_t Clock::ticks() const {
    // The PIT runs at 1193182 Hz and the BIOS counts every 65536th period.
    return static_cast<uint32_t>(now_us() * 1193182ull / 65536ull / 1000000ull);
}

} // namespace pc
