// The register bit fields against the bytes the card's ports carry: the compiler lays out
// bit fields as it likes, so each field is pinned here by the byte it must give.

#include "pc/vga/registers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace pc::vga;

struct FieldCase {
    const char* field;
    std::function<uint8_t()> byte; // the register's byte with only this field set to all ones
    uint8_t expected;
};

// One row: the register, the field, the value that sets all its bits, the byte expected.
// clang-format off
#define FIELD(Reg, name, all_ones, expected) \
    {#Reg "." #name, [] { Reg r = reg_from<Reg>(0); r.name = all_ones; return reg_byte(r); }, expected}
// clang-format on

const FieldCase kFields[] = {
    FIELD(MiscOutput, colour_io, 1, 0x01),
    FIELD(MiscOutput, clock_select, 3, 0x0C),
    FIELD(MiscOutput, vsync_negative, 1, 0x80),
    FIELD(SeqClocking, eight_dot, 1, 0x01),
    FIELD(SeqClocking, half_dot_clock, 1, 0x08),
    FIELD(SeqClocking, screen_off, 1, 0x20),
    FIELD(SeqCharMap, map_b_low, 3, 0x03),
    FIELD(SeqCharMap, map_a_low, 3, 0x0C),
    FIELD(SeqCharMap, map_b_high, 1, 0x10),
    FIELD(SeqCharMap, map_a_high, 1, 0x20),
    FIELD(SeqMemoryMode, extended, 1, 0x02),
    FIELD(SeqMemoryMode, sequential, 1, 0x04),
    FIELD(SeqMemoryMode, chain4, 1, 0x08),
    FIELD(GfxRotate, count, 7, 0x07),
    FIELD(GfxRotate, function, 3, 0x18),
    FIELD(GfxMode, write_mode, 3, 0x03),
    FIELD(GfxMode, read_mode, 1, 0x08),
    FIELD(GfxMode, odd_even, 1, 0x10),
    FIELD(GfxMode, shift_interleave, 1, 0x20),
    FIELD(GfxMode, shift_256, 1, 0x40),
    FIELD(GfxMisc, graphics, 1, 0x01),
    FIELD(GfxMisc, chain_odd_even, 1, 0x02),
    FIELD(GfxMisc, memory_map, 3, 0x0C),
    FIELD(AttrMode, graphics, 1, attr::kModeGraphics),
    FIELD(AttrMode, mono, 1, 0x02),
    FIELD(AttrMode, line_graphics, 1, 0x04),
    FIELD(AttrMode, blink, 1, 0x08),
    FIELD(AttrMode, pan_compat, 1, 0x20),
    FIELD(AttrMode, pixel_width, 1, 0x40),
    FIELD(AttrMode, p54_select, 1, attr::kModeP54Select),
    FIELD(CrtcMaxScan, max_scan, 31, 0x1F),
    FIELD(CrtcMaxScan, vblank_start_9, 1, 0x20),
    FIELD(CrtcMaxScan, line_compare_9, 1, 0x40),
    FIELD(CrtcMaxScan, double_scan, 1, 0x80),
    FIELD(CrtcOverflow, vtotal_8, 1, 0x01),
    FIELD(CrtcOverflow, vdisplay_end_8, 1, 0x02),
    FIELD(CrtcOverflow, line_compare_8, 1, 0x10),
    FIELD(CrtcOverflow, vdisplay_end_9, 1, 0x40),
    FIELD(CrtcOverflow, vretrace_start_9, 1, 0x80),
    FIELD(CrtcCursorStart, start, 31, 0x1F),
    FIELD(CrtcCursorStart, off, 1, 0x20),
    FIELD(CrtcCursorEnd, end, 31, 0x1F),
    FIELD(CrtcCursorEnd, skew, 3, 0x60),
    FIELD(CrtcUnderline, location, 31, 0x1F),
    FIELD(CrtcUnderline, count_by_4, 1, 0x20),
    FIELD(CrtcUnderline, doubleword, 1, 0x40),
    FIELD(CrtcModeControl, cga_compat, 1, 0x01),
    FIELD(CrtcModeControl, count_by_2, 1, 0x08),
    FIELD(CrtcModeControl, address_wrap, 1, 0x20),
    FIELD(CrtcModeControl, byte_mode, 1, 0x40),
    FIELD(CrtcModeControl, enable, 1, 0x80),
    FIELD(CrtcRetraceEnd, end, 15, 0x0F),
    FIELD(CrtcRetraceEnd, protect, 1, 0x80),
};
#undef FIELD

TEST(Registers, EveryBitFieldSitsAtItsBitsInTheRegistersByte) {
    for (const FieldCase& c : kFields)
        EXPECT_EQ(c.byte(), c.expected) << c.field;
}

TEST(Registers, AByteReadsBackThroughTheFieldsUnchanged) {
    // Unnamed bits included: a byte taken apart and put together again is the same byte.
    for (int b = 0; b < 256; ++b) {
        const auto v = static_cast<uint8_t>(b);
        EXPECT_EQ(reg_byte(reg_from<AttrMode>(v)), v) << b;
        EXPECT_EQ(reg_byte(reg_from<GfxMode>(v)), v) << b;
        EXPECT_EQ(reg_byte(reg_from<CrtcOverflow>(v)), v) << b;
    }
}

} // namespace
