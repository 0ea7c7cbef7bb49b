/*
 * Checks the emulated clock in machine time and what memory shows of it, with no real waiting.
 */
#include "pc/address.h"
#include "pc/clock.h"
#include "pc/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, MachineTimeMovesOnlyWhenTheProgramWaits) {
    pc::Clock clock(pc::TimeMode::Machine);
    EXPECT_EQ(clock.now_us(), 0u);
    clock.pass_us(1500);
    EXPECT_EQ(clock.now_us(), 1500u);
    clock.advance_to_us(1000); // never backwards
    EXPECT_EQ(clock.now_us(), 1500u);
    clock.advance_to_us(5000);
    EXPECT_EQ(clock.now_us(), 5000u);
}

TEST(Clock, TicksRunAtTheBiosRate) {
    pc::Clock clock(pc::TimeMode::Machine);
    clock.pass_us(1'000'000);
    EXPECT_EQ(clock.ticks(), 18u); // 18.2 Hz
    // Ten seconds in all give 182.07 ticks. Counting the two spans apart would give 18 + 163 =
    // 181, so the fraction must not be lost between calls.
    clock.pass_us(9'000'000);
    EXPECT_EQ(clock.ticks(), 182u);
}

TEST(Memory, BiosTickCountFollowsTheClock) {
    pc::Clock clock(pc::TimeMode::Machine);
    pc::Memory memory(clock);
    clock.pass_us(10'000'000);
    EXPECT_EQ(memory.read32(pc::bda::kTimerTicks), 182u);
}

TEST(Memory, ReadsAboveConventionalMemoryWithoutACardGiveFF) {
    pc::Clock clock(pc::TimeMode::Machine);
    pc::Memory memory(clock);
    // With no card attached, nothing keeps this byte.
    memory.write8(0xB8000, 0x41);
    EXPECT_EQ(memory.read8(0xB8000), 0xFF);
    EXPECT_EQ(memory.read8(0xF0000), 0xFF);
    memory.write8(0x9FFFF, 0x12);
    // 0x9000 * 16 + 0xFFFF is 0x9FFFF, the byte just written.
    EXPECT_EQ(memory.read8(pc::FarPtr{0x9000, 0xFFFF}), 0x12);
}

} // namespace
