/*
 * Checks how a PC's graphics screen reaches a terminal as half-blocks, sixel data or kitty images.
 * Some tests drive a whole emulated PC through a Painter; others hand a computed frame straight to
 * the encoders or to the placement maths. The output is then read back by separate means: VtScreen
 * for cells, split_kitty with libpng or zlib for kitty, read_sixel for sixel. Test pictures come
 * from small functions of x and y, and the same function that draws a picture predicts the colour
 * expected at each place, so changing one changes both sides of its comparisons.
 */
#include "host/terminal/ansi_renderer.h"
#include "host/terminal/graphics.h"
#include "host/terminal/painter.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "tests/terminal/vterm_screen.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace host::terminal {
namespace {

using test::VtColour;
using test::VtScreen;

// 16 vertical bars of 40 pixels; the lower half has them in reverse order.
int bar_colour(int x, int y, int height) {
    // x must stay within 0 to 639, which gives bars 0 to 15; the callers use the result as an
    // index into 16 colours.
    int bar = x / 40;
    return y < height / 2 ? bar : 15 - bar;
}

pc::PixelFrame bars_frame(int width, int height) {
    pc::PixelFrame f;
    f.width = width;
    f.height = height;
    // Four bytes a pixel, rows packed without padding. The size_t cast comes first so that the
    // product is not computed in int.
    f.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pc::Rgb c = pc::kStandardColours[size_t(bar_colour(x, y, height))];
            uint8_t* p = &f.rgba[(size_t(y) * width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0xFF;
        }
    return f;
}

// A PC in mode 12h with the same bars, written through the map mask as a program would.
class GraphicsPcTest : public ::testing::Test {
protected:
    GraphicsPcTest() : pc_(config()) {}
    static pc::PcConfig config() {
        pc::PcConfig c;
        c.time = pc::TimeMode::Machine;
        return c;
    }
    void set_mode(uint8_t mode) {
        // AH is 0, which is the BIOS call to set the video mode, and AL carries the mode number.
        pc::Regs r;
        r.ax = mode;
        pc_.int10(r);
    }
    void draw_bars() {
        set_mode(0x12);
        for (int colour = 0; colour < 16; ++colour) {
            // A 16-bit write sends the low byte to the index port 0x3C4 and the high byte to the
            // data port after it. Colour 5 gives 0x0502: register 2, the map mask, set to planes 0
            // and 2. Planes left out of the mask keep their contents, so the bars come out right
            // only on memory that starts at zero.
            pc_.out16(0x3C4, uint16_t(0x02 | (colour << 8)));
            // One byte covers 8 pixels and a bar is 40 pixels, or 5 whole bytes, so the colour at
            // a byte's first pixel holds for all 8. For colour 0 the mask is empty and the writes
            // change no plane.
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; x += 8)
                    if (bar_colour(x, y, 480) == colour)
                        pc_.memory().write8(0xA0000 + uint32_t(y * 80 + x / 8), 0xFF);
        }
        // All four planes are enabled again, so a later plain write8 reaches each of them.
        // ImagesAreSentOnlyWhenThePictureChanges needs this to turn pixels black with a single
        // write.
        pc_.out16(0x3C4, 0x0F02);
    }
    pc::Pc pc_;
};

TEST_F(GraphicsPcTest, BlocksShowTheBarsInTheRightCells) {
    draw_bars();
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Ansi16}) {
        Painter painter(depth, GraphicsKind::Blocks);
        VtScreen vt(25, 80);
        vt.feed(painter.paint(pc_.vga(), {80, 25}, false));
        // 4:3 in 80x25 cells of 1:2 is 67 columns by 25 rows (50 half-block rows), centred.
        const int columns = 67, left = 6;
        EXPECT_EQ(vt.cell(10, left - 1).ch, 0u) << "left margin";
        EXPECT_EQ(vt.cell(10, left + columns).ch, 0u) << "right margin";
        for (int row : {0, 5, 12, 13, 24}) {
            for (int x = 0; x < columns; ++x) {
                // First and last source column under this cell. Cell 3 covers 28 to 37, all in bar
                // 0; cell 4 covers 38 to 46, which touches bars 0 and 1 and is skipped below.
                int x0 = x * 640 / columns, x1 = (x + 1) * 640 / columns - 1;
                if (x0 / 40 != x1 / 40)
                    continue; // a cell across two bars is a blend
                int y_upper = (2 * row) * 480 / 50, y_lower = (2 * row + 1) * 480 / 50;
                int upper = bar_colour(x0, y_upper, 480), lower = bar_colour(x0, y_lower, 480);
                if (bar_colour(x0, ((2 * row + 1) * 480 - 1) / 50, 480) != upper ||
                    bar_colour(x0, ((2 * row + 2) * 480 - 1) / 50, 480) != lower)
                    continue; // a half-block across the middle line is a blend
                test::VtCell c = vt.cell(row, left + x);
                std::string where = "row " + std::to_string(row) + " column " + std::to_string(x);
                // 0x2580 is the upper half block: the foreground colour paints the top half of the
                // cell and the background shows through below.
                EXPECT_EQ(uint32_t(c.ch), 0x2580u) << where;
                if (depth == ColourDepth::TrueColour) {
                    ASSERT_EQ(c.fg.kind, VtColour::Kind::Rgb) << where;
                    EXPECT_TRUE(c.fg.rgb == pc_.vga().colour(uint8_t(upper))) << where;
                    EXPECT_TRUE(c.bg.rgb == pc_.vga().colour(uint8_t(lower))) << where;
                } else {
                    ASSERT_EQ(c.fg.kind, VtColour::Kind::Indexed) << where;
                    // The expected index goes through ansi_colour because PC and ANSI number the
                    // colours in different orders: blue is 1 on a PC and 4 in ANSI.
                    EXPECT_EQ(c.fg.index, ansi_colour(uint8_t(upper))) << where;
                    EXPECT_EQ(c.bg.index, ansi_colour(uint8_t(lower))) << where;
                }
            }
        }
    }
}

TEST_F(GraphicsPcTest, ReturnToTextLeavesNoMarks) {
    for (GraphicsKind kind : {GraphicsKind::Blocks, GraphicsKind::Sixel, GraphicsKind::Kitty}) {
        set_mode(0x03);
        // One painter lives through text, graphics and text again, since the change between kinds
        // of screen is what is under test. A new painter for each step would have nothing to clean
        // up.
        Painter painter(ColourDepth::TrueColour, kind);
        VtScreen vt(31, 100);
        vt.feed(painter.paint(pc_.vga(), {100, 31}, false));
        draw_bars();
        std::string graphics = painter.paint(pc_.vga(), {100, 31}, false);
        EXPECT_FALSE(graphics.empty());
        vt.feed(graphics);
        set_mode(0x03);
        pc_.memory().write8(0xB8000, 'T');
        std::string text = painter.paint(pc_.vga(), {100, 31}, false);
        vt.feed(text);
        if (kind == GraphicsKind::Kitty) {
            // The delete command is looked for in the bytes themselves, because the cell checks
            // below look at characters and not at images.
            EXPECT_NE(text.find(kKittyDeleteAll), std::string::npos) << "kitty image not removed";
        }
        EXPECT_NE(text.find("\x1b[2J"), std::string::npos) << "screen not cleared";
        // The 80x25 text screen sits centred in 100x31 cells: (31 - 25) / 2 = 3 rows down and (100
        // - 80) / 2 = 10 columns in. The 'T' at the start of text memory therefore lands at 3,10,
        // and the loop below uses the same rectangle.
        EXPECT_EQ(vt.cell(3, 10).ch, U'T');
        for (int r = 0; r < 31; ++r)
            for (int c = 0; c < 100; ++c) {
                bool inside = r >= 3 && r < 28 && c >= 10 && c < 90;
                char32_t ch = vt.cell(r, c).ch;
                if (!inside) {
                    EXPECT_EQ(ch, 0u) << "mark at " << r << "," << c << " after " << int(kind);
                } else {
                    EXPECT_NE(uint32_t(ch), 0x2580u) << "block left at " << r << "," << c;
                }
            }
    }
}

TEST_F(GraphicsPcTest, ImagesAreSentOnlyWhenThePictureChanges) {
    for (GraphicsKind kind : {GraphicsKind::Sixel, GraphicsKind::Kitty}) {
        Painter painter(ColourDepth::TrueColour, kind);
        draw_bars();
        EXPECT_FALSE(painter.paint(pc_.vga(), {80, 25}, false).empty());
        EXPECT_TRUE(painter.paint(pc_.vga(), {80, 25}, false).empty()) << int(kind);
        pc_.memory().write8(0xA0000 + 100 * 80 + 40, 0x00); // 8 pixels of bar 8 go black
        EXPECT_FALSE(painter.paint(pc_.vga(), {80, 25}, false).empty()) << int(kind);
        // Nothing has changed since the paint before, so this output comes from the redraw flag
        // alone.
        EXPECT_FALSE(painter.paint(pc_.vga(), {80, 25}, true).empty()) << "redraw " << int(kind);
    }
}

// --- kitty ---

std::string base64_decode(std::string_view in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    // Each character adds 6 bits at the bottom of acc, and a byte is taken as soon as 8 are
    // waiting. "TW" gives 19 and 22, so acc is 1238 with 12 bits; 1238 >> 4 is 77, 'M', and 4 bits
    // wait for the next character. Old bits may shift out at the top, as they have been used
    // already. Padding '=' has no value and is skipped.
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v = value(c);
        if (v < 0)
            continue;
        acc = acc << 6 | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// The keys of the first chunk and the payload of all, after checking the chunking.
struct KittyParts {
    std::string first_keys;
    std::string payload;
};

KittyParts split_kitty(const std::string& out) {
    KittyParts parts;
    size_t at = 0;
    int chunks = 0;
    bool last_seen = false;
    while (at < out.size()) {
        // Each chunk must begin exactly where the one before ended, so stray bytes between chunks
        // fail here.
        EXPECT_EQ(out.compare(at, 3, "\x1b_G"), 0) << "chunk " << chunks << " at " << at;
        size_t semi = out.find(';', at);
        size_t end = out.find("\x1b\\", at);
        if (semi == std::string::npos || end == std::string::npos || semi > end) {
            // A gtest ASSERT needs a function returning void, so this helper records the failure
            // and returns what it has.
            ADD_FAILURE() << "chunk " << chunks << " malformed";
            return parts;
        }
        std::string keys = out.substr(at + 3, semi - at - 3);
        std::string data = out.substr(semi + 1, end - semi - 1);
        EXPECT_LE(data.size(), 4096u);
        // Whole groups of four characters in each chunk let the pieces be joined first and decoded
        // afterwards as one base64 text.
        EXPECT_EQ(data.size() % 4, 0u) << "chunk " << chunks;
        if (chunks == 0)
            parts.first_keys = keys;
        // Tested before this chunk's own m= key is read, so the closing chunk passes and one that
        // follows it fails. Empty output fails too, at the check after the loop.
        EXPECT_FALSE(last_seen) << "data after the last chunk";
        if (keys.find("m=0") != std::string::npos)
            last_seen = true;
        else
            EXPECT_NE(keys.find("m=1"), std::string::npos) << keys;
        parts.payload += data;
        at = end + 2;
        ++chunks;
    }
    EXPECT_TRUE(last_seen);
    return parts;
}

TEST(KittyImage, SixteenColoursGoAsAPalettedPng) {
    pc::PixelFrame f = bars_frame(640, 350);
    std::string out = kitty_image(f, 60, 23, 1);
    // The picture would take 672,000 bytes as plain RGB even before base64, so the limit holds
    // only if it is packed well.
    EXPECT_LT(out.size(), 50'000u);
    KittyParts parts = split_kitty(out);
    for (const char* key : {"a=T", "f=100", "c=60", "r=23", "i=1", "C=1"})
        EXPECT_NE(parts.first_keys.find(key), std::string::npos)
            << key << " missing in " << parts.first_keys;

    // libpng reads it back to the same pixels.
    std::string png = base64_decode(parts.payload);
    png_image image{};
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which works out the buffer from it. Palette entries are thus expanded to
    // four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 350u);
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * 640 + x) * 4];
            pc::Rgb got{p[0], p[1], p[2]};
            ASSERT_TRUE(got == pc::kStandardColours[size_t(bar_colour(x, y, 350))])
                << "pixel " << x << "," << y;
        }
}

TEST(KittyImage, ManyColoursGoAsCompressedRgb) {
    pc::PixelFrame f;
    f.width = 64;
    f.height = 48;
    f.rgba.resize(64 * 48 * 4);
    for (int i = 0; i < 64 * 48; ++i) {
        // Red and green together hold the pixel number, so all 3072 pixels differ, far more than a
        // 256-entry palette can hold. Pixel 300 becomes 44, 1, 52. Alpha stays 0 and must not turn
        // up in the data, which has three bytes a pixel.
        f.rgba[size_t(i) * 4] = uint8_t(i);
        f.rgba[size_t(i) * 4 + 1] = uint8_t(i >> 8);
        f.rgba[size_t(i) * 4 + 2] = uint8_t(i * 7);
    }
    KittyParts parts = split_kitty(kitty_image(f, 10, 5, 3));
    for (const char* key : {"a=T", "f=24", "o=z", "s=64", "v=48", "i=3"})
        EXPECT_NE(parts.first_keys.find(key), std::string::npos)
            << key << " missing in " << parts.first_keys;
    std::string packed = base64_decode(parts.payload);
    // With 16 bytes to spare, slightly too much data still unpacks and is then caught by the exact
    // size check.
    std::vector<uint8_t> rgb(64 * 48 * 3 + 16);
    // Holds the room in the buffer before the call and the number of bytes unpacked after it.
    uLongf size = rgb.size();
    ASSERT_EQ(
        uncompress(rgb.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
        Z_OK);
    ASSERT_EQ(size, 64u * 48 * 3);
    for (int i = 0; i < 64 * 48; ++i)
        ASSERT_TRUE(rgb[size_t(i) * 3] == f.rgba[size_t(i) * 4] &&
                    rgb[size_t(i) * 3 + 1] == f.rgba[size_t(i) * 4 + 1] &&
                    rgb[size_t(i) * 3 + 2] == f.rgba[size_t(i) * 4 + 2])
            << "pixel " << i;
}

// --- sixel ---

// A small independent sixel reader: colour registers in percent, '#' select, '!' repeat,
// '$' carriage return, '-' next band. Enough for what we send.
struct SixelPicture {
    int width = 0, height = 0;
    std::vector<int> pixels; // register numbers, -1 unset
    std::vector<pc::Rgb> registers_percent{256};
    // Stays false on each early return, so a caller that checks it first never judges a half-read
    // picture.
    bool ok = false;
};

SixelPicture read_sixel(const std::string& s) {
    SixelPicture p;
    size_t q = s.find('q');
    if (s.compare(0, 2, "\x1bP") != 0 || q == std::string::npos)
        return p;
    size_t i = q + 1;
    // Leaves i on the first character that is not a digit; the caller steps over the separator
    // itself. No digits at all gives 0.
    auto number = [&]() {
        int v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            v = v * 10 + (s[i++] - '0');
        return v;
    };
    if (s[i] != '"')
        return p;
    ++i;
    int pan = number();
    ++i;
    int pad = number();
    ++i;
    p.width = number();
    ++i;
    p.height = number();
    if (pan != 1 || pad != 1)
        return p;
    p.pixels.assign(size_t(p.width) * p.height, -1);
    int x = 0, band = 0, colour = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\x1b')
            break;
        if (c == '#') {
            ++i;
            colour = number();
            // "#5;2;r;g;b" defines register 5 and selects it, while "#5" only selects it. Kind 2
            // means RGB in percent, the one form accepted here.
            if (i < s.size() && s[i] == ';') {
                ++i;
                int kind = number();
                ++i;
                int r = number();
                ++i;
                int g = number();
                ++i;
                int b = number();
                if (kind != 2)
                    return p;
                p.registers_percent[size_t(colour)] = {uint8_t(r), uint8_t(g), uint8_t(b)};
            }
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            ++i;
            repeat = number();
            c = s[i];
        }
        ++i;
        if (c == '$') {
            x = 0;
        } else if (c == '-') {
            x = 0;
            band += 6;
        } else if (c >= 63 && c <= 126) {
            // The character less 63 is a column of six pixels, lowest bit at the top: '?' is none,
            // '~' all six, 'A' (65 - 63 = 2) just the second. A clear bit leaves its pixel alone,
            // which is how several colours share a band after '$'.
            int bits = c - 63;
            for (int n = 0; n < repeat; ++n, ++x)
                for (int k = 0; k < 6; ++k)
                    if ((bits >> k) & 1) {
                        // A set bit outside the picture is refused. With 350 lines the last band
                        // starts at 348, so only its two lowest bits may be set.
                        if (x >= p.width || band + k >= p.height)
                            return p;
                        p.pixels[size_t(band + k) * p.width + x] = colour;
                    }
        } else {
            return p;
        }
    }
    p.ok = s.size() >= 2 && s.compare(s.size() - 2, 2, "\x1b\\") == 0;
    return p;
}

int percent(uint8_t v) {
    // Sixel registers hold whole percents, so wanted colours are rounded the same way before an
    // exact comparison: 0x55 becomes 33 and 0xAA becomes 67.
    return int(std::lround(v * 100.0 / 255.0));
}

TEST(SixelImage, EncodesEveryPixelWithItsColour) {
    pc::PixelFrame f = bars_frame(640, 350);
    struct Size {
        int w, h;
    };
    // The first size stretches only downwards and the second shrinks the width and stretches the
    // height. The third divides neither side evenly, and its 77 lines end in a band of five.
    for (Size size : {Size{640, 480}, Size{512, 384}, Size{101, 77}}) {
        std::string out = sixel_image(f, size.w, size.h);
        EXPECT_LT(out.size(), 50'000u);
        SixelPicture p = read_sixel(out);
        ASSERT_TRUE(p.ok) << size.w << "x" << size.h;
        ASSERT_EQ(p.width, size.w);
        ASSERT_EQ(p.height, size.h);
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) {
                int reg = p.pixels[size_t(y) * size.w + x];
                ASSERT_GE(reg, 0) << "pixel " << x << "," << y << " unset";
                // Nearest source pixel, computed here independently.
                int sx = x * 640 / size.w, sy = y * 350 / size.h;
                // At 101x77, pixel 50,40 comes from source 316,181: bar 7 in the lower half, so
                // colour 8.
                pc::Rgb want = pc::kStandardColours[size_t(bar_colour(sx, sy, 350))];
                pc::Rgb got = p.registers_percent[size_t(reg)];
                ASSERT_TRUE(got.r == percent(want.r) && got.g == percent(want.g) &&
                            got.b == percent(want.b))
                    << "pixel " << x << "," << y << " in " << size.w << "x" << size.h;
            }
    }
}

// An ordered dither whose colours change at almost every pixel, rings of all 16 colours.
int dither_colour(int x, int y) {
    static constexpr int kBayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // v is never negative for x from 0 up, so the remainder stays within 0 to 15. The matrix adds
    // 0 to 60 before the division by 64, which makes neighbours round differently: at 320,175 v is
    // 80 and 60 is added, giving colour 2; at 321,175 v is again 80 but 28 is added, giving colour
    // 1.
    int dx = x - 320, dy = (y - 175) * 2;
    int v = (dx * dx + dy * dy) / 64 + x / 4;
    return ((v + kBayer[y & 3][x & 3] * 4) / 64) % 16;
}

// The function gets frame coordinates and must return 0 to 15, as its result indexes the standard
// colours directly.
pc::PixelFrame frame_of(int width, int height, int (*colour)(int, int)) {
    pc::PixelFrame f;
    f.width = width;
    f.height = height;
    f.rgba.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            pc::Rgb c = pc::kStandardColours[size_t(colour(x, y))];
            uint8_t* p = &f.rgba[(size_t(y) * width + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0xFF;
        }
    return f;
}

// Colours are drawn over one another within a band; every pixel must end up right.
TEST(SixelImage, DitheredPictureDecodesToItsPixels) {
    pc::PixelFrame f = frame_of(640, 350, dither_colour);
    struct Size {
        int w, h;
    };
    for (Size size : {Size{640, 350}, Size{640, 480}, Size{512, 384}, Size{101, 77}}) {
        std::string out = sixel_image(f, size.w, size.h);
        SixelPicture p = read_sixel(out);
        ASSERT_TRUE(p.ok) << size.w << "x" << size.h;
        ASSERT_EQ(p.width, size.w);
        ASSERT_EQ(p.height, size.h);
        // A '-' right before the terminator would move on to an empty band below the picture.
        EXPECT_EQ(out.find("-\x1b\\"), std::string::npos) << "no band after the last";
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) {
                int reg = p.pixels[size_t(y) * size.w + x];
                ASSERT_GE(reg, 0) << "pixel " << x << "," << y << " unset";
                pc::Rgb want =
                    pc::kStandardColours[size_t(dither_colour(x * 640 / size.w, y * 350 / size.h))];
                pc::Rgb got = p.registers_percent[size_t(reg)];
                ASSERT_TRUE(got.r == percent(want.r) && got.g == percent(want.g) &&
                            got.b == percent(want.b))
                    << "pixel " << x << "," << y << " in " << size.w << "x" << size.h;
            }
    }
}

// Blue and yellow in a checkerboard on the left, flat cyan on the right.
int checker_colour(int x, int y) {
    return x >= 320 ? 3 : ((x + y) & 1 ? 14 : 1);
}

TEST(Blocks, DitherShowsAsOneEvenMixAndFlatAreasExactly) {
    pc::PixelFrame f = frame_of(640, 350, checker_colour);
    CellGrid grid;
    picture_to_blocks(f, {80, 25}, CellShape{}, grid);
    ASSERT_EQ(grid.columns, 67);
    // Each channel averages 0 and 255, or 0xAA and 0x55, to 127.5, rounded up to 0x80. At 25 rows
    // a half-block covers 7 lines by 9 or 10 columns; 9 by 7 is 63 pixels, which cannot split
    // evenly, and a plain mean of them would wander to about 125 or 130. The test wants the same
    // grey in all cells.
    const pc::Rgb mix{0x80, 0x80, 0x80}; // (00,00,AA) and (FF,FF,55) half and half
    for (int row = 0; row < grid.rows; ++row)
        for (int x = 0; x < grid.columns; ++x) {
            // Column 33 covers source pixels 315 to 323 and is the one skipped; column 34 starts
            // at 324, wholly in the cyan.
            int x0 = x * 640 / 67, x1 = (x + 1) * 640 / 67 - 1;
            if (x0 < 320 && x1 >= 320)
                continue; // across the edge
            const Cell& c = grid.at(row, x);
            std::string where = "row " + std::to_string(row) + " column " + std::to_string(x);
            if (x0 >= 320) {
                EXPECT_TRUE(c.fg == pc::kStandardColours[3] && c.bg == pc::kStandardColours[3])
                    << where;
                EXPECT_TRUE(c.fg_index == 3 && c.bg_index == 3) << where;
            } else {
                EXPECT_TRUE(c.fg == mix && c.bg == mix) << where;
                EXPECT_TRUE((c.fg_index == 1 || c.fg_index == 14) &&
                            (c.bg_index == 1 || c.bg_index == 14))
                    << where << ": a 16-colour terminal shows one of the two";
            }
        }
    // Cells of one colour share their colour changes: a few bytes a cell, not thirty.
    std::string out = render_frame(nullptr, grid, {80, 25}, ColourDepth::TrueColour);
    // The character alone takes 3 bytes in UTF-8, about 5,000 for 67 by 25 cells, which leaves
    // some 3,000 for colour changes and cursor moves.
    EXPECT_LT(out.size(), 8000u);
    VtScreen vt(25, 80);
    vt.feed(out);
    // Column 6 is the left margin, (80 - 67) / 2, so this is picture column 10, well inside the
    // dithered half.
    test::VtCell c = vt.cell(12, 6 + 10);
    ASSERT_EQ(c.fg.kind, VtColour::Kind::Rgb);
    EXPECT_TRUE(c.fg.rgb == mix && c.bg.rgb == mix);
}

TEST(FitFourByThree, LargestCentredAreaOfThePictureShape) {
    struct Case {
        TermSize size;
        CellShape cell;
        int spare;
        Placement want;
    };
    // Wanted values are top, left, columns, rows. In the first case 25 rows of 16 pixels are 400
    // high, so 533 wide, or 67 columns of 8, with 13 / 2 = 6 to the left. One spare row leaves 384
    // high, so 512 wide and 64 columns. In 80x60 the width is the limit: 640 wide gives 480 high,
    // 30 rows, with 15 above.
    const Case cases[] = {
        {{80, 25}, {8, 16}, 0, {0, 6, 67, 25}},     {{80, 25}, {8, 16}, 1, {0, 8, 64, 24}},
        {{200, 50}, {10, 20}, 0, {0, 33, 133, 50}}, {{80, 60}, {8, 16}, 0, {15, 0, 80, 30}},
        {{80, 25}, {9, 20}, 0, {0, 3, 74, 25}},
    };
    for (const Case& c : cases) {
        Placement p = fit_four_by_three(c.size, c.cell, c.spare);
        EXPECT_TRUE(p.top == c.want.top && p.left == c.want.left && p.columns == c.want.columns &&
                    p.rows == c.want.rows)
            << c.size.columns << "x" << c.size.rows << " cell " << c.cell.width_px << "x"
            << c.cell.height_px << ": got " << p.top << "," << p.left << " " << p.columns << "x"
            << p.rows;
    }
}

} // namespace
} // namespace host::terminal

namespace host::terminal {
namespace {

// Where an image was put: the cursor move before it, 0-based.
std::pair<int, int> image_position(const std::string& out, size_t image_start) {
    size_t cup = out.rfind("\x1b[", image_start);
    int row = 0, column = 0;
    EXPECT_NE(cup, std::string::npos);
    EXPECT_EQ(std::sscanf(out.c_str() + cup, "\x1b[%d;%dH", &row, &column), 2);
    // Cursor positions count from 1 in the terminal and from 0 in a Placement.
    return {row - 1, column - 1};
}

int key_value(const std::string& keys, const std::string& key) {
    // The leading comma keeps "c" from matching the end of a longer key, and it means the first
    // key of a chunk cannot be looked up. In ",c=60" the number starts key.size() + 2 characters
    // on, past comma and equals sign. A missing key gives -1.
    size_t at = keys.find("," + key + "=");
    if (at == std::string::npos)
        return -1;
    return std::atoi(keys.c_str() + at + key.size() + 2);
}

TEST_F(GraphicsPcTest, ImagesFillTheLargestCentredFourByThreeAreaOfTheTerminal) {
    struct Terminal {
        TermSize size;
        CellShape cell;
    };
    const Terminal terminals[] = {{{80, 25}, {8, 16}}, {{100, 37}, {9, 20}}, {{160, 50}, {10, 22}}};
    for (uint8_t mode : {uint8_t(0x0D), uint8_t(0x10), uint8_t(0x12)}) {
        set_mode(mode);
        // Something on every plane, so the picture is not blank.
        pc_.out16(0x3C4, 0x0F02);
        // 8000 bytes fill the whole 320x200 screen of mode 0x0D, at 40 bytes a line, and the top
        // 100 lines of the two 640-pixel modes.
        for (uint32_t i = 0; i < 8000; ++i)
            pc_.memory().write8(0xA0000 + i, uint8_t(i * 37));
        for (const Terminal& t : terminals) {
            // The text screen's area in this terminal, as blocks show it.
            Placement blocks = image_placement(t.size, t.cell, GraphicsKind::Blocks);
            Placement want = fit_four_by_three(picture_area(t.size), t.cell);
            EXPECT_EQ(blocks.columns, want.columns);
            std::string what = "mode " + std::to_string(mode) + " in " +
                               std::to_string(t.size.columns) + "x" + std::to_string(t.size.rows);
            for (GraphicsKind kind : {GraphicsKind::Sixel, GraphicsKind::Kitty}) {
                Painter painter(ColourDepth::TrueColour, kind);
                // Must come before paint: the sixel image is measured in pixels, so its size
                // depends on the cell shape.
                painter.set_cell_shape(t.cell);
                std::string out = painter.paint(pc_.vga(), t.size, true);
                Placement p = image_placement(t.size, t.cell, kind);
                if (kind == GraphicsKind::Sixel && t.size.rows == 25) {
                    // No status row to end above: one row is kept spare.
                    want = fit_four_by_three(t.size, t.cell, 1);
                } else {
                    // want outlives one turn of this loop, and the sixel turn may have replaced it
                    // with the smaller area, so it is set back here for kitty.
                    want = blocks;
                }
                EXPECT_EQ(p.top, want.top) << what;
                EXPECT_EQ(p.left, want.left) << what;
                EXPECT_EQ(p.columns, want.columns) << what;
                EXPECT_EQ(p.rows, want.rows) << what;
                if (kind == GraphicsKind::Sixel) {
                    size_t start = out.find("\x1bP");
                    ASSERT_NE(start, std::string::npos) << what;
                    size_t end = out.find("\x1b\\", start);
                    // The two bytes of the terminator are included because read_sixel reports ok
                    // only when the text ends with them.
                    SixelPicture s = read_sixel(out.substr(start, end + 2 - start));
                    ASSERT_TRUE(s.ok) << what;
                    EXPECT_EQ(image_position(out, start), std::make_pair(want.top, want.left))
                        << what;
                    // In 80x25 cells of 8x16 the spare row leaves 64 by 24 cells, so the image
                    // must be 512 by 384 pixels.
                    EXPECT_EQ(s.width, want.columns * t.cell.width_px) << what;
                    EXPECT_EQ(s.height, want.rows * t.cell.height_px) << what;
                    // Every pixel is drawn: nothing of the area is left as it was.
                    EXPECT_EQ(std::count(s.pixels.begin(), s.pixels.end(), -1), 0) << what;
                } else {
                    size_t start = out.find("\x1b_Ga=T");
                    ASSERT_NE(start, std::string::npos) << what;
                    size_t end = out.find("\x1b\\", start);
                    std::string keys = out.substr(start, out.find(';', start) - start);
                    // Makes sure the semicolon was found inside this first chunk, so that the keys
                    // read below belong to it.
                    ASSERT_LT(keys.size(), end - start) << what;
                    EXPECT_EQ(image_position(out, start), std::make_pair(want.top, want.left))
                        << what;
                    EXPECT_EQ(key_value(keys, "c"), want.columns) << what;
                    EXPECT_EQ(key_value(keys, "r"), want.rows) << what;
                }
            }
        }
    }
}

} // namespace
} // namespace host::terminal
