#include "pc/speaker.h"

#include <gtest/gtest.h>

namespace {

TEST(Speaker, SoundsTheTimerFrequencyWhileBothGateBitsAreSet) {
    pc::Speaker speaker;
    speaker.port_out(0x43, 0xB6); // channel 2, lobyte/hibyte, square wave
    speaker.port_out(0x42, uint8_t(1193182 / 880));
    speaker.port_out(0x42, uint8_t((1193182 / 880) >> 8));
    EXPECT_EQ(speaker.tone_hz(), 0u);
    EXPECT_TRUE(speaker.port_out(0x61, 0x03));
    EXPECT_EQ(speaker.tone_hz(), 1193182u / (1193182 / 880));
    EXPECT_TRUE(speaker.port_out(0x61, 0x01));
    EXPECT_EQ(speaker.tone_hz(), 0u);
}

} // namespace
