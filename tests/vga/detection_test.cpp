/*
 * Checks the two BIOS calls by which programs tell display adapters apart, INT 10h AX=1A00h and
 * AH=12h BL=10h, against a table with one row per adapter. An adapter without a call must leave
 * the register that signals support as it was.
 */
#include "machine.h"

#include <gtest/gtest.h>

using vga_test::Machine;

TEST(Detection, DisplayCombinationAndEgaInformationFollowTheAdapter) {
    struct Case {
        pc::Adapter adapter;
        bool has_1a;  // AX=1A00h answers with AL=1Ah
        uint8_t code; // BL then
        bool has_ega; // AH=12h BL=10h changes BL
        uint8_t mono; // BH then
    };
    const Case cases[] = {
        {pc::Adapter::VgaColour, true, 0x08, true, 0}, {pc::Adapter::VgaMono, true, 0x07, true, 1},
        {pc::Adapter::Mcga, true, 0x0C, false, 0},     {pc::Adapter::EgaColour, false, 0, true, 0},
        {pc::Adapter::EgaMono, false, 0, true, 1},     {pc::Adapter::Cga, false, 0, false, 0},
        {pc::Adapter::Mda, false, 0, false, 0},        {pc::Adapter::Hercules, false, 0, false, 0},
        {pc::Adapter::None, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pc::adapter_name(c.adapter));
        Machine m(c.adapter);
        // BX starts as FFFFh, so the code in BL and the 0 in BH can only come from the call.
        pc::Regs r = m.int10(0x1A00, 0xFFFF);
        EXPECT_EQ(r.al() == 0x1A, c.has_1a);
        if (c.has_1a) {
            EXPECT_EQ(r.bl(), c.code);
            EXPECT_EQ(r.bh(), 0);
        }
        r = m.int10(0x1200, 0xFF10);
        // BL carries the subfunction 10h in, and finding it unchanged is how a program learns
        // there is no EGA BIOS.
        EXPECT_EQ(r.bl() != 0x10, c.has_ega);
        if (c.has_ega) {
            EXPECT_EQ(r.bh(), c.mono);
            // 3 stands for 256 KB of video memory.
            EXPECT_EQ(r.bl(), 3);
        }
    }
}
