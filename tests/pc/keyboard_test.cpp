/*
 * Pushes 16-bit key words straight into the keyboard buffer and checks that they leave in the
 * order they came, with an empty optional once none are left. The second test fills the buffer to
 * its limit of fifteen several times over and empties it again.
 */
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(Keyboard, KeysComeOutInOrder) {
    pc::Clock clock(pc::TimeMode::Machine);
    pc::Memory memory(clock);
    pc::Keyboard keys(memory);
    EXPECT_TRUE(keys.empty());
    keys.push(0x011B);
    keys.push(0x3B00);
    EXPECT_EQ(keys.count(), 2);
    EXPECT_EQ(keys.peek(), 0x011B);
    EXPECT_EQ(keys.pop(), 0x011B);
    EXPECT_EQ(keys.pop(), 0x3B00);
    EXPECT_EQ(keys.pop(), std::nullopt);
}

TEST(Keyboard, HoldsFifteenKeysAndWrapsAround) {
    pc::Clock clock(pc::TimeMode::Machine);
    pc::Memory memory(clock);
    pc::Keyboard keys(memory);
    for (int round = 0; round < 3; ++round) {
        for (uint16_t i = 0; i < 15; ++i)
            EXPECT_TRUE(keys.push(uint16_t(0x1E00 + i)));
        // The refused key must leave the held ones alone: the count stays 15 and the pops below
        // still start at 0x1E00.
        EXPECT_FALSE(keys.push(0x1234));
        EXPECT_EQ(keys.count(), 15);
        for (uint16_t i = 0; i < 15; ++i)
            EXPECT_EQ(keys.pop(), uint16_t(0x1E00 + i));
        keys.push(0x2000); // shift the ring's start for the next round
        keys.pop();
    }
    keys.push(1);
    keys.clear();
    EXPECT_TRUE(keys.empty());
}

} // namespace
