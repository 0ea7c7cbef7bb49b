#include "pc/console.h"
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what the PC tells the console on each poll, and lets real time pass as a
// console that waits on host input would.
struct PollRecorder : pc::Console {
    std::vector<uint64_t> until;
    void idle(pc::Pc&, pc::Idle why, uint64_t until_us) override {
        if (why == pc::Idle::Poll)
            until.push_back(until_us);
    }
};

// The first microsecond at which the BIOS tick count exceeds the one at `us`, found by
// stepping a clock of our own.
uint64_t reference_next_tick(uint64_t us) {
    pc::Clock probe(pc::TimeMode::Machine);
    probe.pass_us(us);
    uint32_t ticks = probe.ticks();
    uint64_t t = us;
    while (probe.ticks() == ticks) {
        probe.pass_us(1);
        ++t;
    }
    return t;
}

TEST(KeyPoll, MachineTimeMovesOnlyByThePollAndTheConsoleHearsOfTheNextTick) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    pc::Pc pc(config);
    PollRecorder console;
    pc.attach_console(&console);
    constexpr int kPolls = 1200; // over two ticks
    for (int i = 0; i < kPolls; ++i)
        ASSERT_FALSE(pc.key_ready());
    // 100 µs a look, whatever the console does meanwhile: scripts keep their timing.
    EXPECT_EQ(pc.clock().now_us(), uint64_t(kPolls) * 100);
    ASSERT_EQ(console.until.size(), size_t(kPolls));
    for (int i : {0, 548, 549, 550, 1098, 1099, 1199}) {
        uint64_t at = uint64_t(i + 1) * 100;
        EXPECT_EQ(console.until[size_t(i)], reference_next_tick(at)) << "poll " << i;
    }
}

} // namespace
