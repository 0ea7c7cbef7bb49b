/*
 * Each test builds its own Machine, which comes up in mode 3, and acts on it as a DOS program
 * would: memory writes at B8000h, INT 10h calls and VGA port writes. The results are then read
 * back from the planes, the BIOS data area, the CRTC registers or a rendered frame. put_cell
 * supplies the screen contents and unifont_glyph the expected dots, so font and rendering are
 * checked against the font source itself. No state passes from one test to the next.
 */
#include "machine.h"

#include "pc/address.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

using vga_test::Machine;
using vga_test::pixel;

namespace {

// One 8x16 glyph straight from unifont.hex, independently of the font generator.
std::array<uint8_t, 16> unifont_glyph(uint32_t code) {
    // Scans the file from the top on each call and stops at the line that starts with the code and
    // a colon. The code must have four hex digits and the glyph must be 8 dots wide, because the
    // parsing below relies on both. A file that does not open gives no lines and ends in the same
    // failure as an absent glyph.
    std::ifstream in(VORLINDE_UNIFONT_HEX);
    std::string line;
    char want[8];
    std::snprintf(want, sizeof want, "%04X:", code);
    while (std::getline(in, line))
        if (line.rfind(want, 0) == 0) {
            std::array<uint8_t, 16> g{};
            // Five characters, four digits and the colon, come before the data, and each row takes
            // two hex digits: row 3 is at characters 11 and 12.
            for (int i = 0; i < 16; ++i)
                g[i] = uint8_t(std::stoul(line.substr(5 + 2 * i, 2), nullptr, 16));
            return g;
        }
    // This failure does not stop the test: the caller goes on with an all-zero glyph, but the test
    // is already marked as failed.
    ADD_FAILURE() << "no glyph U+" << want;
    return {};
}

// Character in the low byte, attribute in the high one, so the character lands on the even
// address. Row 3, column 7 is cell 247 and goes to B81EEh. Row and column are not range-checked.
void put_cell(Machine& m, int row, int col, uint8_t ch, uint8_t attr) {
    m.memory.write16(0xB8000 + uint32_t(row * 80 + col) * 2, uint16_t(attr << 8 | ch));
}

// The two colours of attribute 1Eh in the default palette: background 1 and foreground 14.
constexpr pc::Rgb kBlue{0x00, 0x00, 0xAA};
constexpr pc::Rgb kYellow{0xFF, 0xFF, 0x55};

} // namespace

TEST(TextMode, CharactersGoToPlane0AndAttributesToPlane1AtEvenOffsets) {
    Machine m;
    put_cell(m, 0, 0, 'A', 0x1E);
    put_cell(m, 3, 7, 'z', 0x4F);
    // Both bytes of a cell share one even plane offset, here 494: the low address bit picks the
    // plane and is not part of the offset. A read through the window joins them again as 4F7Ah.
    uint32_t at = (3 * 80 + 7) * 2;
    EXPECT_EQ(m.vga.plane(0)[0], 'A');
    EXPECT_EQ(m.vga.plane(1)[0], 0x1E);
    EXPECT_EQ(m.vga.plane(0)[at], 'z');
    EXPECT_EQ(m.vga.plane(1)[at], 0x4F);
    EXPECT_EQ(m.vga.plane(0)[at + 1], 0x00) << "odd plane offsets stay unused";
    EXPECT_EQ(m.memory.read16(0xB8000 + at), 0x4F7A);
}

TEST(TextMode, ModeSetClearsToGreyBlanksAndBit7KeepsTheText) {
    Machine m;
    // Cell 1999 is the last of 80 x 25, so the clear must have reached the end of the screen.
    EXPECT_EQ(m.vga.plane(0)[2 * 1999], ' ');
    EXPECT_EQ(m.vga.plane(1)[2 * 1999], 0x07);
    put_cell(m, 1, 1, 'Q', 0x2A);
    // 83h is mode 3 with bit 7 set; the later 03h sets the same mode and does clear. Cell 81 is
    // row 1, column 1.
    m.int10(0x0083);
    EXPECT_EQ(m.memory.read16(0xB8000 + 81 * 2), 0x2A51);
    m.int10(0x0003);
    EXPECT_EQ(m.memory.read16(0xB8000 + 81 * 2), 0x0720);
}

TEST(TextMode, FontInPlane2IsUnifontCodePage437) {
    Machine m;
    // Code page 437 byte and the Unicode character it shows.
    const std::array<std::pair<uint8_t, uint32_t>, 6> cases{{{'A', 0x41},
                                                             {0x01, 0x263A},
                                                             {0x7F, 0x2302},
                                                             {0x82, 0xE9},
                                                             {0xC4, 0x2500},
                                                             {0xDB, 0x2588}}};
    for (auto [ch, code] : cases) {
        auto g = unifont_glyph(code);
        // Each character has 32 bytes in plane 2 whatever its height: 'A' starts at 65 * 32 =
        // 2080. A 16-line font fills the first half and the rest must be zero.
        for (int line = 0; line < 16; ++line)
            EXPECT_EQ(m.vga.plane(2)[ch * 32 + line], g[line])
                << "byte " << int(ch) << " line " << line;
        for (int line = 16; line < 32; ++line)
            EXPECT_EQ(m.vga.plane(2)[ch * 32 + line], 0);
    }
    for (int line = 0; line < 32; ++line)
        EXPECT_EQ(m.vga.plane(2)[line], 0) << "00h is blank";
}

TEST(TextMode, GraphicsModeWithBit7ShowsTheTextInThePlanes) {
    Machine m;
    m.int10(0x0200, 0, 0, 0x0000);
    // AH=09h writes CX copies at the cursor, hence the cursor call before it.
    m.int10(0x0948, 0x0071, 3); // "HHH" in 71h at 0,0
    m.int10(0x0090);            // mode 10h, memory kept
    EXPECT_EQ(m.memory.read8(pc::bda::kVideoMode), 0x10);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.vga.plane(0)[2 * i], 'H');
        EXPECT_EQ(m.vga.plane(1)[2 * i], 0x71);
    }
    auto g = unifont_glyph('H');
    for (int line = 0; line < 16; ++line)
        EXPECT_EQ(m.vga.plane(2)['H' * 32 + line], g[line]);
    // Read through the graphics mode's own window: plane 0 at offset 0 holds 'H'.
    m.vga.port_out(0x3CE, 4);
    // Index 4 of the graphics controller selects the plane that CPU reads come from. The index
    // stays latched, so the second selection needs only the data port.
    m.vga.port_out(0x3CF, 0);
    EXPECT_EQ(m.memory.read8(0xA0000), 'H');
    m.vga.port_out(0x3CF, 1);
    EXPECT_EQ(m.memory.read8(0xA0000), 0x71);

    m.int10(0x0010); // without bit 7 the planes are cleared
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(m.vga.plane(p)[0], 0) << "plane " << p;
}

TEST(TextMode, RendersNineDotCellsAt720By400) {
    Machine m;
    put_cell(m, 0, 0, 'A', 0x1E);
    put_cell(m, 0, 1, 0xC4, 0x1E); // line graphics: the ninth dot repeats the eighth
    put_cell(m, 0, 2, 0xDB, 0x1E);
    put_cell(m, 0, 3, 0xB3, 0x1E); // outside C0h-DFh: ninth dot is background
    m.int10(0x0100, 0, 0x2000);    // no cursor in the way
    pc::PixelFrame f;
    m.vga.render(f);
    // 80 columns of 9 dots and 25 rows of 16 lines.
    ASSERT_EQ(f.width, 720);
    ASSERT_EQ(f.height, 400);
    auto glyph_a = unifont_glyph('A');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            // Bit 7 is the leftmost dot. Column 8 has no bit in the glyph and takes the background
            // for 'A'.
            bool on = x < 8 && (glyph_a[y] & (0x80 >> x));
            EXPECT_EQ(pixel(f, x, y), on ? kYellow : kBlue) << "A at " << x << "," << y;
        }
    auto line = unifont_glyph(0x2500);
    // Cell 1 starts at x = 9, so its ninth dot is x = 17 and must equal bit 0 of the glyph row,
    // the eighth dot.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(pixel(f, 9 + 8, y), (line[y] & 1) ? kYellow : kBlue) << "row " << y;
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(pixel(f, 18 + 8, y), kYellow) << "full block row " << y;
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(pixel(f, 27 + 8, y), kBlue) << "B3h row " << y;
}

TEST(TextMode, CursorIsDrawnOnItsScanLinesAndHides) {
    Machine m;
    put_cell(m, 2, 5, ' ', 0x1E);
    // DH is the row and DL the column: 0205h is row 2, column 5, whose cell begins at x = 45, y =
    // 32. The cell holds a blank, so yellow there can come only from the cursor.
    m.int10(0x0200, 0, 0, 0x0205);
    pc::PixelFrame f;
    m.vga.render(f);
    int x0 = 5 * 9, y0 = 2 * 16;
    for (int y = 0; y < 16; ++y) {
        bool cursor = y == 13 || y == 14;
        EXPECT_EQ(pixel(f, x0 + 3, y0 + y), cursor ? kYellow : kBlue) << "line " << y;
    }
    m.int10(0x0100, 0, 0x2000);
    m.vga.render(f);
    EXPECT_EQ(pixel(f, x0 + 3, y0 + 13), kBlue);
}

TEST(TextMode, CgaCursorShapesAreScaledToTheCell) {
    struct Case {
        uint16_t cx;
        uint8_t start, end;
    };
    for (auto [cx, start, end] :
         {Case{0x0607, 13, 14}, Case{0x0007, 0, 15}, Case{0x0407, 8, 15}, Case{0x0D0E, 13, 14}}) {
        Machine m;
        m.int10(0x0100, 0, cx);
        EXPECT_EQ(m.vga.crtc(0x0A), start) << std::hex << cx;
        EXPECT_EQ(m.vga.crtc(0x0B), end) << std::hex << cx;
        EXPECT_EQ(m.int10(0x0300).cx, cx);
    }
}

TEST(TextMode, BiosDataAreaAfterModeSet) {
    struct Case {
        pc::Adapter adapter;
        uint8_t char_height;
        uint8_t cursor_start, cursor_end;
        uint8_t vga_flags;
    };
    for (auto c : {Case{pc::Adapter::VgaColour, 16, 0x0D, 0x0E, 0x11},
                   Case{pc::Adapter::EgaColour, 14, 0x0B, 0x0C, 0x00}}) {
        Machine m(c.adapter);
        SCOPED_TRACE(pc::adapter_name(c.adapter));
        EXPECT_EQ(m.memory.read8(pc::bda::kVideoMode), 3);
        EXPECT_EQ(m.memory.read16(pc::bda::kScreenColumns), 80);
        // 80 x 25 cells take 4000 bytes; the stored page length is 4096, so page 1 starts at
        // B9000h.
        EXPECT_EQ(m.memory.read16(pc::bda::kRegenLength), 4096);
        EXPECT_EQ(m.memory.read16(pc::bda::kCrtcPort), 0x3D4);
        EXPECT_EQ(m.memory.read8(pc::bda::kScreenRowsMinus1), 24);
        EXPECT_EQ(m.memory.read16(pc::bda::kCharHeight), c.char_height);
        // The data area keeps the unscaled shape while the CRTC registers hold the one fitted to
        // the cell height.
        EXPECT_EQ(m.memory.read16(pc::bda::kCursorShape), 0x0607);
        EXPECT_EQ(m.memory.read8(pc::bda::kVgaFlags), c.vga_flags);
        EXPECT_EQ(m.vga.crtc(0x0A), c.cursor_start);
        EXPECT_EQ(m.vga.crtc(0x0B), c.cursor_end);
    }
}

TEST(TextMode, EgaRendersEightDotCellsAt640By350) {
    Machine m(pc::Adapter::EgaColour);
    put_cell(m, 0, 0, 'g', 0x1E);
    put_cell(m, 0, 1, 0xDB, 0x1E);
    m.int10(0x0200, 0, 0, 0x0A00); // the cursor out of the way
    pc::PixelFrame f;
    m.vga.render(f);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 350);
    auto g = unifont_glyph('g');
    // The 14-line cell: unifont's lines 1-14, the outer lines folded in.
    for (int y = 0; y < 14; ++y) {
        uint8_t bits = g[y + 1];
        if (y == 0)
            bits |= g[0];
        if (y == 13)
            bits |= g[15];
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(f, x, y), (bits & (0x80 >> x)) ? kYellow : kBlue) << x << "," << y;
    }
    // Without a ninth dot the second cell starts at x = 8, so the full block must be lit there at
    // once.
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(pixel(f, 8, y), kYellow);
    EXPECT_EQ(pixel(f, 0, 14), (pc::Rgb{0, 0, 0})) << "row 1: a blank cell in 07h";
    EXPECT_EQ(pixel(f, 3, 10 * 14 + 11), (pc::Rgb{0xAA, 0xAA, 0xAA})) << "cursor on line 11";
}

TEST(TextMode, TextFrameHasCellsCursorAndPalette) {
    Machine m;
    put_cell(m, 24, 79, 'X', 0x71);
    m.int10(0x0200, 0, 0, 0x0C22);
    pc::TextFrame t;
    m.vga.text_frame(t);
    EXPECT_EQ(t.at(24, 79), (pc::TextCell{'X', 0x71}));
    EXPECT_EQ(t.at(0, 0), (pc::TextCell{' ', 0x07}));
    EXPECT_EQ(t.cursor_row, 12);
    EXPECT_EQ(t.cursor_column, 0x22);
    EXPECT_TRUE(t.cursor_visible);
    // Colour 6 is brown, with its green halved, not the dark yellow AAAA00h.
    EXPECT_EQ(t.palette[6], (pc::Rgb{0xAA, 0x55, 0x00}));
    EXPECT_EQ(t.palette[8], (pc::Rgb{0x55, 0x55, 0x55}));
    EXPECT_EQ(t.palette[15], (pc::Rgb{0xFF, 0xFF, 0xFF}));
    m.int10(0x0100, 0, 0x2000);
    m.vga.text_frame(t);
    EXPECT_FALSE(t.cursor_visible);
}

TEST(TextMode, GenerationChangesOnlyWhenTheShownScreenChanges) {
    Machine m;
    uint64_t g0 = m.vga.generation();
    put_cell(m, 0, 0, ' ', 0x07); // the same blank again
    EXPECT_EQ(m.vga.generation(), g0);
    uint64_t g1 = m.vga.generation();
    // B9800h lies inside page 1, past the 4000 bytes on display, so a redraw driven by the counter
    // is not triggered.
    m.memory.write16(0xB9000 + 0x800, 0x1F41); // page 1, not shown
    EXPECT_EQ(m.vga.generation(), g1);
    put_cell(m, 10, 10, 'A', 0x1E);
    EXPECT_NE(m.vga.generation(), g1);
}

TEST(TextMode, TeletypeScrollsAtTheBottom) {
    Machine m;
    m.int10(0x0200, 0, 0, 0x1800); // row 24
    // "ab" goes on row 24; the line feed there scrolls it to row 23 and leaves the cursor on row
    // 24, where "cd" follows.
    for (char c : std::string("ab\r\ncd"))
        m.int10(uint16_t(0x0E00 | uint8_t(c)));
    pc::TextFrame t;
    m.vga.text_frame(t);
    EXPECT_EQ(t.at(23, 0).ch, 'a');
    EXPECT_EQ(t.at(23, 1).ch, 'b');
    EXPECT_EQ(t.at(24, 0).ch, 'c');
    EXPECT_EQ(t.cursor_row, 24);
    EXPECT_EQ(t.cursor_column, 2);
}
