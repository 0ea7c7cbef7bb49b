/*
 * Exercises the emulated card at register level, with port writes and memory accesses as a program
 * would make them, and checks planes, registers, rendered pixels and timing. Each test builds its
 * own machine, and the loops over adapters or write modes build one per case, because registers,
 * latches and flip-flops keep their state between accesses. Within a test the order of port
 * accesses therefore matters. Planar adds known plane contents for the tests of the graphics data
 * path.
 */
#include "machine.h"

#include <gtest/gtest.h>

#include <cstdio>

using vga_test::Machine;

namespace {

// A machine in mode 12h with its planes filled with known bytes at offset 0.
struct Planar : Machine {
    // The fill comes after the mode set, since a BIOS mode set with bit 7 of AL clear wipes video
    // memory.
    Planar() {
        int10(0x0012);
        for (int p = 0; p < 4; ++p)
            vga.plane(p)[0] = kOld[p];
    }
    // The index goes in the low byte and the value in the high one, so out16 sends them to 3CEh
    // and 3CFh: gfx(0x05, 1) writes 0105h.
    void gfx(uint8_t index, uint8_t value) { out16(0x3CE, uint16_t(value << 8 | index)); }
    // Bit p of the value lets CPU writes reach plane p.
    void map_mask(uint8_t value) { out16(0x3C4, uint16_t(value << 8 | 0x02)); }
    // Plane 0 lands in the low byte and plane 3 in the high one, the order the latches are
    // compared in too. Offset 0 of a fresh Planar gives FF55330F.
    uint32_t planes_at(uint32_t offset) {
        return uint32_t(vga.plane(0)[offset]) | uint32_t(vga.plane(1)[offset]) << 8 |
               uint32_t(vga.plane(2)[offset]) << 16 | uint32_t(vga.plane(3)[offset]) << 24;
    }
    static constexpr uint8_t kOld[4] = {0x0F, 0x33, 0x55, 0xFF};
};

// Values are compared as text so that a failure prints two hex digits per plane.
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

} // namespace

TEST(WriteLogic, WriteModesCombineDataSetResetFunctionAndBitMask) {
    // The bit mask takes 1 bits from the new data and 0 bits from the latch. With mask F0h and
    // value A5h, plane 0 (0Fh) becomes AFh, plane 1 (33h) A3h, plane 2 (55h) A5h and plane 3 (FFh)
    // AFh. In mode 3 the value itself serves as mask and the set/reset colour as data: F0h with
    // colour 6 sets the high nibble in planes 1 and 2 and clears it in planes 0 and 3.
    struct Case {
        const char* what;
        uint8_t write_mode, enable_set_reset, set_reset, rotate, bit_mask, value;
        uint32_t expected; // plane 3..0
    };
    // Latches hold the old bytes FF 55 33 0F (read first).
    const Case cases[] = {
        {"mode 0 replace", 0, 0x0, 0x0, 0x00, 0xFF, 0xA5, 0xA5A5A5A5},
        {"mode 0 bit mask keeps latch bits", 0, 0x0, 0x0, 0x00, 0xF0, 0xA5, 0xAFA5A3AF},
        {"mode 0 set/reset on planes 0 and 2", 0, 0xF, 0x5, 0x00, 0xFF, 0x12, 0x00FF00FF},
        {"mode 0 set/reset on plane 1 only", 0, 0x2, 0x2, 0x00, 0xFF, 0x00, 0x0000FF00},
        {"mode 0 rotate right by 4", 0, 0x0, 0x0, 0x04, 0xFF, 0x1E, 0xE1E1E1E1},
        {"mode 0 AND with latch", 0, 0x0, 0x0, 0x08, 0xFF, 0x3C, 0x3C14300C},
        {"mode 0 OR with latch", 0, 0x0, 0x0, 0x10, 0xFF, 0x80, 0xFFD5B38F},
        {"mode 0 XOR with latch", 0, 0x0, 0x0, 0x18, 0xFF, 0xFF, 0x00AACCF0},
        {"mode 1 copies the latches", 1, 0xF, 0xF, 0x00, 0x00, 0x00, 0xFF55330F},
        {"mode 2 colour 9 under bit mask 0x0F", 2, 0x0, 0x0, 0x00, 0x0F, 0x09, 0xFF50300F},
        {"mode 3 set/reset colour 6 through rotated value", 3, 0x0, 0x6, 0x00, 0xFF, 0xF0,
         0x0FF5F30F},
    };
    for (const auto& c : cases) {
        Planar m;
        m.memory.read8(0xA0000); // load the latches
        m.gfx(0x05, c.write_mode);
        m.gfx(0x01, c.enable_set_reset);
        m.gfx(0x00, c.set_reset);
        // The low three bits are the rotate count; bits 3 and 4 choose the function, 08h AND, 10h
        // OR, 18h XOR.
        m.gfx(0x03, c.rotate);
        m.gfx(0x08, c.bit_mask);
        m.memory.write8(0xA0000, c.value);
        EXPECT_EQ(hex(m.planes_at(0)), hex(c.expected)) << c.what;
    }
}

TEST(WriteLogic, MapMaskChoosesThePlanes) {
    Planar m;
    // 0Ah is planes 1 and 3. Offset 5 lies outside the fill, so the other two planes still read 0.
    m.map_mask(0x0A);
    m.memory.write8(0xA0005, 0x77);
    EXPECT_EQ(hex(m.planes_at(5)), hex(0x77007700));
}

TEST(ReadLogic, ReadMapSelectAndColourCompare) {
    Planar m;
    for (int p = 0; p < 4; ++p) {
        m.gfx(0x04, uint8_t(p));
        EXPECT_EQ(m.memory.read8(0xA0000), Planar::kOld[p]) << "plane " << p;
    }
    // A read loads all four latches, whichever plane it returns.
    EXPECT_EQ(hex(m.vga.latches()), hex(0xFF55330F));
    // Pixels (bit 7 first) of planes 3-0 FF 55 33 0F: colours 8, 12, 10, 14, 9, 13, 11, 15.
    struct Case {
        // A 1 bit in dont_care means that the plane is compared, a 0 bit that it is ignored. With
        // compare 9 and dont_care 1 only plane 0 counts, so the odd colours 9, 13, 11 and 15
        // match, the last four pixels: 0Fh.
        uint8_t compare, dont_care, expected;
    };
    for (auto c : {Case{0x8, 0xF, 0x80}, Case{0xF, 0xF, 0x01}, Case{0x9, 0x1, 0x0F},
                   Case{0x0, 0x0, 0xFF}, Case{0xC, 0xC, 0x55}}) {
        // Bit 3 of the mode register selects read mode 1, where a read returns one match bit per
        // pixel.
        m.gfx(0x05, 0x08);
        m.gfx(0x02, c.compare);
        m.gfx(0x07, c.dont_care);
        EXPECT_EQ(m.memory.read8(0xA0000), c.expected)
            << "compare " << int(c.compare) << " don't care " << int(c.dont_care);
    }
}

TEST(ReadLogic, OutsideTheMemoryMapReadsFFAndWritesNothing) {
    Planar m; // A0000h, 64 KB
    EXPECT_EQ(m.memory.read8(0xB8000), 0xFF);
    m.memory.write8(0xB8000, 0x12);
    // B8000h is 18000h past A0000h. Cut to 16 bits that would be offset 8000h, where a write that
    // wrongly wrapped would land.
    EXPECT_EQ(m.vga.plane(0)[0x8000], 0);
}

TEST(Attribute, FlipFlopAlternatesAndInputStatusResetsIt) {
    Planar m;
    // Puts the flip-flop in its index state, whatever the mode set left; from here 3C0h takes
    // index and data in turn.
    m.vga.port_in(0x3DA);
    m.vga.port_out(0x3C0, 0x03);
    m.vga.port_out(0x3C0, 0x2A);
    EXPECT_EQ(m.vga.registers().attr.palette[3], 0x2A);
    m.vga.port_out(0x3C0, 0x05); // index
    m.vga.port_in(0x3DA);        // back to index before the data
    m.vga.port_out(0x3C0, 0x06);
    m.vga.port_out(0x3C0, 0x11);
    EXPECT_EQ(m.vga.registers().attr.palette[6], 0x11);
    EXPECT_EQ(m.vga.registers().attr.palette[5], 0x05) << "untouched";
    m.vga.port_out(0x3C0, 0x13);
    m.vga.port_out(0x3C0, 0x05);
    EXPECT_EQ(m.vga.registers().attr.pel_panning, 5);
}

TEST(Attribute, PaletteAddressSourceClearBlanksThePicture) {
    Planar m;
    for (int p = 0; p < 4; ++p)
        m.vga.plane(p)[0] = 0xFF;
    pc::PixelFrame f;
    m.vga.port_in(0x3DA);
    m.vga.port_out(0x3C0, 0x01); // index 1 without bit 5
    m.vga.render(f);
    EXPECT_EQ(vga_test::pixel(f, 0, 0), (pc::Rgb{0, 0, 0}));
    // The flip-flop still waits for data after the index above, so this write goes to palette
    // register 1. Only the next one is an index again, now with bit 5 set.
    m.vga.port_out(0x3C0, 0x01);
    m.vga.port_out(0x3C0, 0x20); // palette to the display again
    m.vga.render(f);
    EXPECT_EQ(vga_test::pixel(f, 0, 0), (pc::Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(Dac, WriteAndReadIndexStepAfterBlue) {
    Machine m;
    m.vga.port_out(0x3C8, 0x20);
    for (uint8_t v : {0x01, 0x02, 0x43, 0x04, 0x05, 0x06})
        m.vga.port_out(0x3C9, v);
    // Six writes fill entries 20h and 21h, three components each, so the index has stepped twice.
    EXPECT_EQ(m.vga.port_in(0x3C8), 0x22);
    m.vga.port_out(0x3C7, 0x20);
    // Reading 3C7h gives the DAC state, 3 after a read index was set, not the index itself.
    EXPECT_EQ(m.vga.port_in(0x3C7), 0x03);
    uint8_t got[6];
    for (auto& g : got)
        g = m.vga.port_in(0x3C9);
    EXPECT_EQ(got[0], 1);
    // 43h keeps its low six bits, 03h.
    EXPECT_EQ(got[2], 3) << "only 6 bits count";
    EXPECT_EQ(got[5], 6);
}

TEST(Dac, EgaHasNone) {
    Machine m(pc::Adapter::EgaColour);
    m.vga.port_out(0x3C8, 0);
    m.vga.port_out(0x3C9, 63);
    // The 63 written before must not come back: with no DAC at the port the read gives FFh.
    EXPECT_EQ(m.vga.port_in(0x3C9), 0xFF);
}

TEST(Crtc, SixteenBitWritesPutIndexLowAndProtectionHoldsLowRegisters) {
    Machine m;
    // Register 0Ch, the high byte of the start address, gets 34h and 0Dh, the low byte, gets 12h.
    m.out16(0x3D4, 0x340C);
    m.out16(0x3D4, 0x120D);
    EXPECT_EQ(m.vga.geometry().start, 0x3412u);
    uint8_t before = m.vga.crtc(0x01);
    // Bit 7 of register 11h is the protection; 8Eh and 0Eh differ in that bit alone.
    m.out16(0x3D4, 0x8E11); // protect 00h-07h
    m.out16(0x3D4, 0x2201);
    EXPECT_EQ(m.vga.crtc(0x01), before);
    m.out16(0x3D4, 0x0E11);
    m.out16(0x3D4, 0x2201);
    EXPECT_EQ(m.vga.crtc(0x01), 0x22);
}

TEST(InputStatus, VerticalRetraceFollowsTheMachineClock) {
    struct Case {
        pc::Adapter adapter;
        uint16_t mode;
        // For VGA mode 12h, 800 dots by 525 lines at 25.175 MHz take 16683 us.
        uint64_t frame_us; // one frame, rounded down
    };
    for (auto c :
         {Case{pc::Adapter::VgaColour, 0x03, 14268}, Case{pc::Adapter::VgaColour, 0x10, 14268},
          Case{pc::Adapter::VgaColour, 0x12, 16683}, Case{pc::Adapter::EgaColour, 0x10, 16750},
          Case{pc::Adapter::EgaColour, 0x0D, 16651}}) {
        Machine m(c.adapter);
        m.int10(c.mode);
        // The first loop waits out a retrace already running, the second finds the next start, so
        // two calls lie one whole frame apart. Nothing but the port read can move the clock here,
        // so the loops end only because reading spends machine time.
        auto wait_retrace_start = [&] {
            while (m.vga.port_in(0x3DA) & 0x08) {
            }
            while (!(m.vga.port_in(0x3DA) & 0x08)) {
            }
            return m.clock.now_us();
        };
        uint64_t first = wait_retrace_start();
        uint64_t second = wait_retrace_start();
        uint64_t period = second - first;
        EXPECT_NEAR(double(period), double(c.frame_us), 4.0)
            << pc::adapter_name(c.adapter) << " mode " << std::hex << c.mode;
    }
}

TEST(Generation, ChangesWithWhatShowsOnly) {
    Planar m; // 80 bytes by 480 rows from offset 0 show
    uint64_t g = m.vga.generation();
    // 80 * 480 is 38400, the first offset past the last row shown.
    m.memory.write8(0xA0000 + 80 * 480 + 10, 0x55); // below the picture
    EXPECT_EQ(m.vga.generation(), g);
    m.memory.write8(0xA0000 + 80 * 100, 0x55);
    EXPECT_NE(m.vga.generation(), g);
    for (auto change : {0, 1, 2, 3}) {
        // Taken anew for each change, as the changes pile up on one machine.
        g = m.vga.generation();
        switch (change) {
        case 0: m.out16(0x3D4, 0x100C); break;  // start address
        case 1: m.int10(0x1000, 0x3F01); break; // palette register
        case 2:
            m.vga.port_out(0x3C8, 1);
            // A colour is complete only with its third component.
            for (int i = 0; i < 3; ++i)
                m.vga.port_out(0x3C9, 9);
            break;
        // AL=90h is mode 10h with bit 7 set, which keeps video memory, so the change does not rest
        // on a clear.
        case 3: m.int10(0x0090); break; // mode
        }
        EXPECT_NE(m.vga.generation(), g) << "change " << change;
    }
}
