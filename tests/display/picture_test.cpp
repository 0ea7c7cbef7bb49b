/*
 * Checks rendered pictures pixel by pixel against colours worked out independently of the
 * renderer. Each test sets a mode through the viewer, puts known data in the four planes, renders
 * a frame and compares it with the colour numbers that the plane bits spell. The helpers split
 * that work: some fill the planes through the map mask or directly, one rebuilds a colour number
 * from the planes, and one turns the number into the RGB value expected for the adapter and mode.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using display_test::Fixture;
using display_test::pixel;

namespace {

constexpr pc::Rgb rgb(int r, int g, int b) {
    return {uint8_t(r), uint8_t(g), uint8_t(b)};
}

// The colour number n shows after set_video_mode, worked out here from the adapters' rules:
// on a colour VGA palette register n = n selects DAC entry n, whose default is the EGA's
// rgbRGB colour n (or in 200-line modes the CGA's RGBI colour, bit 3 unused); on the EGA
// the BIOS palette shows the sixteen standard colours.
pc::Rgb reference_colour(pc::Adapter adapter, int mode, int n) {
    const auto& kStandard = pc::kStandardColours;
    // The EGA answer does not depend on the mode.
    if (adapter != pc::Adapter::VgaColour)
        return kStandard[n];
    // The two 200-line modes drop bit 3, so colour 9 looks like colour 1.
    if (mode == 13 || mode == 14)
        return kStandard[n & 7];
    // Bits 2, 1 and 0 add 170 to red, green and blue, and bit 3 adds 85 to blue: 6 gives (170,
    // 170, 0), 9 gives (0, 0, 255).
    int r = (n & 4) ? 170 : 0, g = (n & 2) ? 170 : 0, b = ((n & 1) ? 170 : 0) + ((n & 8) ? 85 : 0);
    return rgb(r, g, b);
}

struct Screen {
    int mode, width, height;
};
constexpr Screen kScreens[] = {{13, 320, 200}, {14, 640, 200}, {16, 640, 350}, {18, 640, 480}};

void write_plane_byte(pc::Pc& pc, int plane, uint32_t offset, uint8_t value) {
    // The low byte picks the sequencer's map mask register and the high byte goes into it, so the
    // write below reaches one plane: plane 2 sends 0402h. The mask stays set afterwards.
    pc.out16(0x3C4, uint16_t((1 << plane) << 8 | 0x02));
    pc.memory().write8(0xA0000 + offset, value);
}

// A deterministic pattern of colour numbers over the whole of each plane.
void fill_pattern(pc::Vga& vga) {
    // The fixed seed makes each run see the same picture. It carries on from plane to plane, so
    // the planes get different bytes and a mix-up between them shows.
    uint32_t seed = 12345;
    for (int p = 0; p < 4; ++p)
        for (uint8_t& b : vga.plane(p)) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
}

// The colour number of virtual pixel (x, y) when rows are `pitch` bytes apart.
int colour_at(pc::Vga& vga, uint32_t pitch, int x, int y) {
    // The address wraps at 64 KB like the display's own counter. With pitch 94, pixel (13, 2) is
    // in byte 2 * 94 + 1 = 189.
    uint32_t a = (uint32_t(y) * pitch + uint32_t(x) / 8) & 0xFFFF;
    // The leftmost pixel of a byte is its top bit: x = 13 gives bit 7 - 5 = 2. Plane p then
    // supplies bit p of the number.
    int bit = 7 - x % 8, n = 0;
    for (int p = 0; p < 4; ++p)
        n |= ((vga.plane(p)[a] >> bit) & 1) << p;
    return n;
}

} // namespace

TEST(Picture, SixteenColourBarsInEachModeWithTheDefaultColours) {
    for (auto adapter : {pc::Adapter::VgaColour, pc::Adapter::EgaColour})
        for (const auto& s : kScreens) {
            // The 480-line mode needs a VGA.
            if (s.mode == 18 && adapter != pc::Adapter::VgaColour)
                continue;
            SCOPED_TRACE(std::string(pc::adapter_name(adapter)) + " mode " +
                         std::to_string(s.mode));
            Fixture f(adapter);
            viewer::set_video_mode(f.pc(), f.state, int16_t(s.mode), int16_t(s.width),
                                   int16_t(s.height));
            // A 640-pixel row has 80 bytes, so bars are 5 bytes or 40 pixels wide. In mode 13 the
            // row has 40 bytes and bars are 2 bytes wide; 16 bars fill only 32 bytes, and the last
            // 8 bytes start again with colours 0 to 3.
            uint32_t bytes = f.state.video.bytes_per_row, per_bar = bytes / 16;
            for (int p = 0; p < 4; ++p)
                for (int y = 0; y < s.height; ++y)
                    for (uint32_t x = 0; x < bytes; ++x)
                        write_plane_byte(f.pc(), p, y * bytes + x,
                                         ((x / per_bar) >> p) & 1 ? 0xFF : 0x00);
            pc::PixelFrame frame;
            f.vga().render(frame);
            // The size has to be right before the loops below index into the frame.
            ASSERT_EQ(frame.width, s.width);
            ASSERT_EQ(frame.height, s.height);
            int misses = 0;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    // The mask follows the repeat at the right edge in mode 13: x = 256 is bar 16,
                    // which shows colour 0.
                    pc::Rgb want = reference_colour(adapter, s.mode, (x / int(per_bar * 8)) & 15);
                    // Every miss is counted but only the first three are reported, so a wholly
                    // wrong picture does not flood the log.
                    if (pixel(frame, x, y) != want && ++misses < 4)
                        ADD_FAILURE() << "pixel " << x << "," << y;
                }
            EXPECT_EQ(misses, 0);
        }
}

TEST(Picture, StartAddressAndPelPanningShowTheVirtualScreenFromXY) {
    struct Start {
        int16_t x, y;
    };
    // x from 0 to 7 covers each pel panning value and 8 is the first step to the next byte. (112,
    // 347) is the farthest start that still fits: 752 - 640 and 697 - 350.
    const Start starts[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0},  {4, 0},    {5, 0},
                            {6, 0}, {7, 0}, {8, 0}, {13, 2}, {100, 51}, {112, 347}};
    for (auto adapter : {pc::Adapter::VgaColour, pc::Adapter::EgaColour}) {
        Fixture f(adapter);
        // At 94 bytes a row, 697 rows take 65518 bytes, just under the 64 KB of a plane.
        viewer::set_video_mode(f.pc(), f.state, 16, 752, 697);
        fill_pattern(f.vga());
        pc::PixelFrame frame;
        for (auto s : starts) {
            SCOPED_TRACE(std::string(pc::adapter_name(adapter)) + " start " + std::to_string(s.x) +
                         "," + std::to_string(s.y));
            viewer::set_display_start(f.pc(), f.state.video, s.x, s.y);
            f.vga().render(frame);
            ASSERT_EQ(frame.width, 640);
            ASSERT_EQ(frame.height, 350);
            int misses = 0;
            for (int y = 0; y < 350; ++y)
                for (int x = 0; x < 640; ++x) {
                    int n = colour_at(f.vga(), 94, s.x + x, s.y + y);
                    if (pixel(frame, x, y) != reference_colour(adapter, 16, n) && ++misses < 4)
                        ADD_FAILURE() << "pixel " << x << "," << y << " colour number " << n;
                }
            EXPECT_EQ(misses, 0);
        }
    }
}

TEST(Picture, PelPanningMovesThePictureByThatManyPixels) {
    Fixture f;
    // The virtual screen is wider than the 640 shown, so panning by up to 7 brings in real pixels
    // from the right.
    viewer::set_video_mode(f.pc(), f.state, 18, 800, 480);
    fill_pattern(f.vga());
    pc::PixelFrame base, moved;
    f.vga().render(base);
    for (int16_t k = 1; k <= 7; ++k) {
        viewer::set_display_start(f.pc(), f.state.video, k, 0);
        EXPECT_EQ(f.pel_panning(), k);
        EXPECT_EQ(f.start_address(), 0);
        f.vga().render(moved);
        int misses = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x + k < 640; ++x)
                misses += pixel(moved, x, y) != pixel(base, x + k, y);
        EXPECT_EQ(misses, 0) << "panning " << k;
        // A picture of one colour would pass the comparison above; this shows that the pattern
        // really shifted.
        EXPECT_NE(pixel(moved, 639, 0), pixel(base, 639, 0)) << "the picture did move";
    }
}

TEST(Picture, DacChangeRecoloursOnlyThatColour) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, 18, 640, 480);
    // Only the first row is drawn, in bars of 5 bytes or 40 pixels, and only that row is sampled
    // later.
    for (int p = 0; p < 4; ++p)
        for (uint32_t x = 0; x < 80; ++x)
            write_plane_byte(f.pc(), p, x, ((x / 5) >> p) & 1 ? 0xFF : 0x00);
    pc::PixelFrame before, after;
    f.vga().render(before);
    // A DAC write changes no video memory, so the generation has to move by itself for a viewer to
    // notice the new colour.
    uint64_t generation = f.vga().generation();
    viewer::set_dac_color(f.pc(), 5, 63, 32, 1);
    EXPECT_NE(f.vga().generation(), generation);
    f.vga().render(after);
    for (int bar = 0; bar < 16; ++bar) {
        // Six-bit values widen as (v << 2) | (v >> 4): 63 gives 255, 32 gives 130 and 1 gives 4.
        pc::Rgb want = bar == 5 ? rgb(255, 130, 4) : pixel(before, bar * 40, 0);
        EXPECT_EQ(pixel(after, bar * 40 + 20, 0), want) << "bar " << bar;
    }
}

TEST(Picture, PageFlippingByStartAddress) {
    Fixture f;
    // Two pages of 320 x 200 one above the other.
    viewer::set_video_mode(f.pc(), f.state, 13, 320, 400);
    // The upper page has only plane 0 set, which is colour 1, and the lower only plane 1, colour
    // 2. The lower page begins at byte 40 * 200 = 8000.
    for (int p = 0; p < 4; ++p)
        for (uint32_t a = 0; a < 40 * 400; ++a)
            write_plane_byte(f.pc(), p, a,
                             a < 40 * 200 ? (p == 0 ? 0xFF : 0) : (p == 1 ? 0xFF : 0));
    pc::PixelFrame frame;
    // Each step differs from the start address before it, beginning at 0, so the generation must
    // change every time.
    for (auto [row, colour] : {std::pair{200, 2}, std::pair{0, 1}, std::pair{200, 2}}) {
        uint64_t generation = f.vga().generation();
        viewer::set_display_start(f.pc(), f.state.video, 0, int16_t(row));
        EXPECT_NE(f.vga().generation(), generation);
        EXPECT_EQ(f.start_address(), row * 40);
        f.vga().render(frame);
        int misses = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                misses +=
                    pixel(frame, x, y) != reference_colour(pc::Adapter::VgaColour, 13, colour);
        EXPECT_EQ(misses, 0) << "page at row " << row;
    }
}

TEST(Picture, GraphicsModeWithBit7ShowsTheTextModesMemory) {
    Fixture f;
    pc::Regs r;
    r.ax = 0x0941; // "A" in 1Eh at the cursor
    r.bx = 0x001E;
    r.cx = 1;
    f.pc().int10(r);
    // Without the keep bit the mode set would clear the planes and the character would be gone.
    viewer::set_video_mode(f.pc(), f.state, 16 + viewer::kKeepMemory, 640, 350);
    pc::PixelFrame frame;
    f.vga().render(frame);
    // Byte 0 of each plane: 'A' (41h), 1Eh, the font's first line of 00h (0), 0.
    for (int x = 0; x < 8; ++x) {
        int bit = 7 - x;
        // Planes 2 and 3 are zero here, so two bits make the number: x = 1 has only the 41h bit
        // and gives 1, x = 3 has only the 1Eh bit and gives 2.
        int n = ((0x41 >> bit) & 1) | (((0x1E >> bit) & 1) << 1);
        EXPECT_EQ(pixel(frame, x, 0), reference_colour(pc::Adapter::VgaColour, 16, n)) << x;
    }
}
