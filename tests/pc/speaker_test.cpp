/*
 * Programs the speaker through its ports alone and checks the tone it reports, which is 0 while it
 * is silent.
 */
#include "pc/speaker.h"

#include <gtest/gtest.h>

namespace {

static_assert(pc::kTimerHz == 1193182, "the PC's timer clock");

TEST(Speaker, SoundsTheTimerFrequencyWhileBothGateBitsAreSet) {
    pc::Speaker speaker;
    speaker.port_out(0x43, 0xB6); // channel 2, lobyte/hibyte, square wave
    // 1193182 / 880 is 1355, or 054Bh, sent as 4Bh and then 05h; 1193182 / 1355 gives 880 Hz back.
    speaker.port_out(0x42, uint8_t(pc::kTimerHz / 880));
    speaker.port_out(0x42, uint8_t((pc::kTimerHz / 880) >> 8));
    EXPECT_EQ(speaker.tone_hz(), 0u);
    EXPECT_TRUE(speaker.port_out(0x61, 0x03));
    EXPECT_EQ(speaker.tone_hz(), pc::kTimerHz / (pc::kTimerHz / 880));
    EXPECT_TRUE(speaker.port_out(0x61, 0x01));
    EXPECT_EQ(speaker.tone_hz(), 0u);
}

} // namespace
