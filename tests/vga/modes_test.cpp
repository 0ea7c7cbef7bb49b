/*
 * Sets video modes through the BIOS and checks what follows from them: the BIOS data area, the
 * size of the rendered picture, and the way a pixel's colour passes through palette and DAC to the
 * screen. The tables pair adapter and mode, since one mode number can give different pictures on
 * EGA and VGA. Colours are mostly checked on rendered frames, so a fault anywhere along that path
 * shows up.
 */
#include "machine.h"

#include "pc/address.h"

#include <gtest/gtest.h>

#include <array>

using vga_test::Machine;
using vga_test::pixel;

namespace {

// The row count is held less one, as the BIOS data area stores it. The regen length is the size of
// a page, not of what shows: mode 12h displays 80 * 480 = 9600h bytes of each plane but has A000h.
struct ModeCase {
    pc::Adapter adapter;
    uint8_t mode;
    int width, height;
    uint8_t columns, rows_minus_1, char_height;
    uint16_t regen;
};

// Mode 03h differs by adapter: on VGA 80 columns of 9 dots and 25 rows of 16 lines make 720 x 400,
// on EGA 8 dots and 14 lines make 640 x 350.
const ModeCase kModes[] = {
    {pc::Adapter::VgaColour, 0x0D, 320, 200, 40, 24, 8, 0x2000},
    {pc::Adapter::VgaColour, 0x0E, 640, 200, 80, 24, 8, 0x4000},
    {pc::Adapter::VgaColour, 0x10, 640, 350, 80, 24, 14, 0x8000},
    {pc::Adapter::VgaColour, 0x12, 640, 480, 80, 29, 16, 0xA000},
    {pc::Adapter::VgaColour, 0x03, 720, 400, 80, 24, 16, 0x1000},
    {pc::Adapter::EgaColour, 0x0D, 320, 200, 40, 24, 8, 0x2000},
    {pc::Adapter::EgaColour, 0x0E, 640, 200, 80, 24, 8, 0x4000},
    {pc::Adapter::EgaColour, 0x10, 640, 350, 80, 24, 14, 0x8000},
    {pc::Adapter::EgaColour, 0x03, 640, 350, 80, 24, 14, 0x1000},
};

// The mode is printed in decimal, so 12h appears as "mode 18".
std::string name(const ModeCase& c) {
    return std::string(pc::adapter_name(c.adapter)) + " mode " + std::to_string(c.mode);
}

} // namespace

TEST(Modes, GeometryOfEachModeInBiosDataAreaAndPicture) {
    for (const auto& c : kModes) {
        SCOPED_TRACE(name(c));
        Machine m(c.adapter);
        m.int10(c.mode);
        EXPECT_EQ(m.memory.read8(pc::bda::kVideoMode), c.mode);
        EXPECT_EQ(m.memory.read16(pc::bda::kScreenColumns), c.columns);
        EXPECT_EQ(m.memory.read16(pc::bda::kRegenLength), c.regen);
        EXPECT_EQ(m.memory.read8(pc::bda::kScreenRowsMinus1), c.rows_minus_1);
        EXPECT_EQ(m.memory.read16(pc::bda::kCharHeight), c.char_height);
        EXPECT_EQ(m.memory.read16(pc::bda::kCrtcPort), 0x3D4);
        EXPECT_EQ(m.vga.text_mode(), c.mode == 3);
        pc::PixelFrame f;
        m.vga.render(f);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.rgba.size(), size_t(c.width) * c.height * 4);
    }
}

TEST(Modes, EgaHasNoMode12h) {
    Machine m(pc::Adapter::EgaColour);
    // A valid mode comes first, so that the refused 12h has something to leave in place.
    m.int10(0x0010);
    m.int10(0x0012);
    EXPECT_EQ(m.memory.read8(pc::bda::kVideoMode), 0x10);
}

TEST(Modes, SixteenColourBarsWithTheDefaultPalette) {
    for (const auto& c : kModes) {
        // Text mode does not use the planes as pixel bits, so bars cannot be drawn this way.
        if (c.mode == 3)
            continue;
        SCOPED_TRACE(name(c));
        Machine m(c.adapter);
        m.int10(c.mode);
        // Bar k fills bytes [k * bytes/16, (k+1) * bytes/16) of every row, in colour k.
        uint32_t bytes = uint32_t(c.width / 8), per_bar = bytes / 16;
        // Plane p holds bit p of the colour. At 640 pixels a row has 80 bytes and a bar 5 of them;
        // at 320 it has 40 and a bar 2, so bytes 32 to 39 lie past bar 15 and are not checked.
        for (int y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < bytes; ++x)
                for (int p = 0; p < 4; ++p)
                    m.vga.plane(p)[y * bytes + x] = ((x / per_bar) >> p) & 1 ? 0xFF : 0x00;
        pc::PixelFrame f;
        m.vga.render(f);
        int bar_width = int(per_bar) * 8;
        // The first and last pixel of each bar are sampled, so a shift by a single pixel is
        // caught.
        for (int k = 0; k < 16; ++k)
            for (int y : {0, c.height / 2, c.height - 1})
                for (int x : {k * bar_width, k * bar_width + bar_width - 1})
                    EXPECT_EQ(pixel(f, x, y), pc::kStandardColours[k])
                        << "bar " << k << " at " << x << "," << y;
    }
}

TEST(Modes, DefaultDacHoldsTheSixtyFourColoursOfTheMode) {
    Machine m;
    auto dac = [&](uint8_t i) { return m.vga.registers().dac.colours[i]; };
    m.int10(0x0012);
    // Bits 0-2 of the entry number add 42 to blue, green and red, bits 3-5 add 21. 14h has bits 2
    // and 4, so red is 42 and green 21; 3Fh has them all, 42 + 21 = 63.
    EXPECT_EQ(dac(0x14).r, 42);
    EXPECT_EQ(dac(0x14).g, 21);
    EXPECT_EQ(dac(0x14).b, 0);
    EXPECT_EQ(dac(0x3F).g, 63);
    EXPECT_EQ(dac(0x07).b, 42);
    m.int10(0x000D); // 200 lines: bit 4 is intensity
    EXPECT_EQ(dac(0x10).r, 21);
    EXPECT_EQ(dac(0x10).g, 21);
    // 42 from the blue bit and 21 from intensity.
    EXPECT_EQ(dac(0x17).b, 63);
    EXPECT_EQ(dac(0x06).g, 21) << "brown";
}

TEST(Modes, SetPaletteRegisterLeavesThePaletteOnTheDisplay) {
    for (auto adapter : {pc::Adapter::VgaColour, pc::Adapter::EgaColour}) {
        SCOPED_TRACE(pc::adapter_name(adapter));
        Machine m(adapter);
        m.int10(0x0010);
        m.vga.port_in(0x3DA);
        m.vga.port_out(0x3C0, 0x10); // leaves the palette cut off
        // Data for the index above; bit 5 of that index was clear, so the palette stays cut off
        // until the BIOS call sets it again.
        m.vga.port_out(0x3C0, 0x01);
        m.int10(0x1000, 0x3F00); // colour 0 shows 3Fh: white
        EXPECT_TRUE(m.vga.registers().attr.palette_source);
        EXPECT_EQ(m.vga.registers().attr.palette[0], 0x3F);
        pc::PixelFrame f;
        m.vga.render(f);
        // Nothing was drawn after the mode set, so the whole picture is colour 0.
        EXPECT_EQ(pixel(f, 100, 100), (pc::Rgb{0xFF, 0xFF, 0xFF}));
    }
}

TEST(Modes, EgaPaletteValuesDriveTheMonitorDirectly) {
    // 350 lines: rgbRGB; 200 lines: RGBI with bit 4 intensity.
    struct Case {
        // Bits 0-2 are strong blue, green and red, each AAh, and at 350 lines bits 3-5 are the
        // weak ones, each 55h: 24h is both reds, FFh. At 200 lines bit 3 has no effect, so 08h is
        // black, and 06h is shown as brown.
        uint8_t mode, value;
        pc::Rgb shown;
    };
    for (auto c : {Case{0x10, 0x01, {0, 0, 0xAA}}, Case{0x10, 0x08, {0, 0, 0x55}},
                   Case{0x10, 0x24, {0xFF, 0, 0}}, Case{0x10, 0x06, {0xAA, 0xAA, 0}},
                   Case{0x0E, 0x06, {0xAA, 0x55, 0}}, Case{0x0E, 0x11, {0x55, 0x55, 0xFF}},
                   Case{0x0E, 0x08, {0, 0, 0}}}) {
        Machine m(pc::Adapter::EgaColour);
        m.int10(c.mode);
        // BL=0 names the palette register and BH the value; the empty screen then shows it
        // everywhere.
        m.int10(0x1000, uint16_t(c.value << 8 | 0));
        pc::PixelFrame f;
        m.vga.render(f);
        EXPECT_EQ(pixel(f, 5, 5), c.shown) << "mode " << int(c.mode) << " value " << int(c.value);
    }
}

TEST(Modes, ColourSelectAndDacReachThePicture) {
    Machine m;
    m.int10(0x0012);
    // Colour select supplies the top two bits of the DAC index and the palette value the low six:
    // 40h from the 04h written below and 05h from here make 45h.
    m.int10(0x1000, 0x0500);     // colour 0 -> palette value 5
    m.vga.port_out(0x3C8, 0x45); // DAC entry 45h: shown with colour select bits 2-3 = 1
    for (uint8_t v : {10, 20, 30})
        m.vga.port_out(0x3C9, v);
    // Returns the flip-flop to index, so that 34h is taken as register 14h with bit 5 set.
    m.vga.port_in(0x3DA);
    m.vga.port_out(0x3C0, 0x34); // colour select, palette stays on
    m.vga.port_out(0x3C0, 0x04);
    pc::PixelFrame f;
    m.vga.render(f);
    // 20 gives 80 + 1 = 81 and 30 gives 120 + 1 = 121.
    EXPECT_EQ(pixel(f, 0, 0), (pc::Rgb{40, 81, 121})) << "6-bit values widened (v<<2)|(v>>4)";
}

TEST(Modes, BiosCallsSpendNoMachineTime) {
    // Scripts count machine time exactly; only the program's own waits move it.
    Machine m;
    // Power-on has already run in the constructor and must not have moved the clock either.
    EXPECT_EQ(m.clock.now_us(), 0u);
    m.int10(0x0012);
    m.int10(0x1000, 0x0102);
    m.int10(0x1007, 0x0002);
    m.int10(0x0003);
    EXPECT_EQ(m.clock.now_us(), 0u);
}
