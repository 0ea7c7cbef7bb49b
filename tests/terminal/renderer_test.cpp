/*
 * Checks the renderer from the outside: a PC text frame becomes a cell grid, the renderer turns
 * that grid into escape bytes, and an emulated terminal parses the bytes so the tests can look at
 * the resulting screen. Passing no previous grid asks for a full draw, while passing one asks for
 * the difference, which makes sense only on a terminal that already shows that grid. Sizes are
 * given to the renderer columns first, as {80, 25}, but the emulated terminal takes rows first, as
 * (25, 80).
 */
#include "host/terminal/ansi_renderer.h"
#include "host/terminal/cell_grid.h"
#include "pc/cp437.h"
#include "tests/terminal/vterm_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace host::terminal {
namespace {

using test::VtCell;
using test::VtColour;
using test::VtScreen;

// ANSI colour numbers by PC colour number, written out independently of the code.
constexpr int kAnsiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Every cell is a space with foreground 7 on background 0. The cursor starts hidden, so a test
// about the cursor has to switch it on.
pc::TextFrame blank_frame() {
    pc::TextFrame f;
    for (auto& c : f.cells)
        c = {' ', 0x07};
    f.palette = pc::kStandardColours;
    f.cursor_visible = false;
    return f;
}

// The blink flag chooses what attribute bit 7 means: blinking text when true, one of eight more
// background colours when false.
CellGrid grid_of(const pc::TextFrame& f, bool blink = true) {
    CellGrid g;
    text_frame_to_grid(f, blink, g);
    return g;
}

std::string hex(uint8_t v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

// A failed ASSERT leaves only this helper, not the calling test. The colour values are therefore
// compared only when the kind is right, and the caller goes on to its next check.
void expect_rgb(const VtColour& c, pc::Rgb want, const std::string& what) {
    ASSERT_EQ(c.kind, VtColour::Kind::Rgb) << what;
    EXPECT_TRUE(c.rgb == want) << what << ": got " << int(c.rgb.r) << "," << int(c.rgb.g) << ","
                               << int(c.rgb.b) << " want " << int(want.r) << "," << int(want.g)
                               << "," << int(want.b);
}

void expect_index(const VtColour& c, int want, const std::string& what) {
    ASSERT_EQ(c.kind, VtColour::Kind::Indexed) << what;
    EXPECT_EQ(c.index, want) << what;
}

// 256 cells, one per attribute, at row attr/16 (from 2), column attr%16 (from 10).
pc::TextFrame every_attribute() {
    // Attribute 0x4E, for example, lands on row 2 + 4 = 6, column 10 + 14 = 24.
    pc::TextFrame f = blank_frame();
    for (int a = 0; a < 256; ++a)
        f.at(2 + a / 16, 10 + a % 16) = {'X', uint8_t(a)};
    return f;
}

TEST(AnsiRenderer, EveryAttributeInTrueColour) {
    pc::TextFrame f = every_attribute();
    VtScreen vt(25, 80);
    vt.feed(render_frame(nullptr, grid_of(f), {80, 25}, ColourDepth::TrueColour));
    for (int a = 0; a < 256; ++a) {
        VtCell c = vt.cell(2 + a / 16, 10 + a % 16);
        std::string what = "attribute " + hex(uint8_t(a));
        EXPECT_EQ(c.ch, U'X') << what;
        expect_rgb(c.fg, pc::kStandardColours[a & 15], what + " fg");
        // Bit 7 is masked off because it means blink here: attribute 0x9E has foreground 14,
        // background 1 and blink set.
        expect_rgb(c.bg, pc::kStandardColours[(a >> 4) & 7], what + " bg");
        EXPECT_EQ(c.blink, (a & 0x80) != 0) << what;
    }
}

TEST(AnsiRenderer, EveryAttributeInSixteenColours) {
    pc::TextFrame f = every_attribute();
    VtScreen vt(25, 80);
    vt.feed(render_frame(nullptr, grid_of(f), {80, 25}, ColourDepth::Ansi16));
    for (int a = 0; a < 256; ++a) {
        VtCell c = vt.cell(2 + a / 16, 10 + a % 16);
        std::string what = "attribute " + hex(uint8_t(a));
        // Attribute 0x1E has PC foreground 14 and background 1, which must arrive as indexes 11
        // and 4.
        expect_index(c.fg, kAnsiOf[a & 15], what + " fg");
        expect_index(c.bg, kAnsiOf[(a >> 4) & 7], what + " bg");
    }
}

TEST(AnsiRenderer, BrightBackgroundsWhenBlinkIsOff) {
    pc::TextFrame f = every_attribute();
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Ansi16}) {
        VtScreen vt(25, 80);
        vt.feed(render_frame(nullptr, grid_of(f, false), {80, 25}, depth));
        // Starts at 0x80 because lower attributes have bit 7 clear and look the same in both
        // modes. With blink off, 0x9E has background 9, which is index 12 in sixteen colours.
        for (int a = 0x80; a < 256; ++a) {
            VtCell c = vt.cell(2 + a / 16, 10 + a % 16);
            std::string what = "attribute " + hex(uint8_t(a));
            if (depth == ColourDepth::TrueColour)
                expect_rgb(c.bg, pc::kStandardColours[a >> 4], what + " bg");
            else
                expect_index(c.bg, kAnsiOf[a >> 4], what + " bg");
            EXPECT_FALSE(c.blink) << what;
        }
    }
}

TEST(AnsiRenderer, PaletteColoursAreSentAsTheyAre) {
    // A changed palette (brown as a PC shows it, and a custom colour) comes through exactly.
    pc::TextFrame f = blank_frame();
    f.palette[6] = {0xAA, 0x55, 0x00};
    f.palette[1] = {0x12, 0x34, 0x56};
    // Attribute 0x16 uses foreground 6 and background 1, the two palette entries changed above.
    f.at(0, 0) = {'b', 0x16};
    VtScreen vt(25, 80);
    vt.feed(render_frame(nullptr, grid_of(f), {80, 25}, ColourDepth::TrueColour));
    expect_rgb(vt.cell(0, 0).fg, {0xAA, 0x55, 0x00}, "fg");
    expect_rgb(vt.cell(0, 0).bg, {0x12, 0x34, 0x56}, "bg");
}

TEST(AnsiRenderer, AllCodePage437Glyphs) {
    pc::TextFrame f = blank_frame();
    for (int ch = 0; ch < 256; ++ch)
        f.at(4 + ch / 32, 8 + ch % 32) = {uint8_t(ch), 0x1F};
    VtScreen vt(25, 80);
    vt.feed(render_frame(nullptr, grid_of(f), {80, 25}, ColourDepth::TrueColour));
    for (int ch = 0; ch < 256; ++ch) {
        // Byte 0 must come out as a space, whatever the table holds for it.
        char32_t want = ch == 0 ? U' ' : pc::kCp437ToUnicode[ch];
        EXPECT_EQ(uint32_t(vt.cell(4 + ch / 32, 8 + ch % 32).ch), uint32_t(want))
            << "byte " << hex(uint8_t(ch));
    }
    // Nothing spilled into the cells after the last glyph of each row.
    EXPECT_EQ(vt.cell(4, 40).ch, U' ');
}

TEST(AnsiRenderer, LastCellIsWrittenWithoutScrolling) {
    pc::TextFrame f = blank_frame();
    f.at(0, 0) = {'T', 0x07};
    f.at(24, 79) = {'Z', 0x4E};
    VtScreen vt(25, 80);
    // Turns autowrap off, so that writing the bottom-right cell cannot wrap and scroll the screen.
    // The T in the top-left cell would be gone from row 0 after a scroll.
    vt.feed("\x1b[?7l");
    vt.feed(render_frame(nullptr, grid_of(f), {80, 25}, ColourDepth::TrueColour));
    EXPECT_EQ(vt.cell(0, 0).ch, U'T');
    EXPECT_EQ(vt.cell(24, 79).ch, U'Z');
}

TEST(AnsiRenderer, DiffsBringTheScreenToTheNewFrame) {
    // The fixed seed makes each run produce the same frames, so a failure can be repeated.
    std::mt19937 rng(7);
    pc::TextFrame f = blank_frame();
    for (auto& c : f.cells)
        c = {uint8_t('a' + rng() % 26), uint8_t(rng())};
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Ansi16}) {
        VtScreen vt(25, 80);
        CellGrid shown = grid_of(f);
        vt.feed(render_frame(nullptr, shown, {80, 25}, depth));
        // Working on a copy lets both colour depths start from the same frame. The generator runs
        // on, so their edits differ.
        pc::TextFrame g = f;
        for (int round = 0; round < 20; ++round) {
            for (int n = 0; n < 40; ++n)
                g.cells[rng() % g.cells.size()] = {uint8_t(rng() % 256), uint8_t(rng())};
            CellGrid next = grid_of(g);
            vt.feed(render_frame(&shown, next, {80, 25}, depth));
            // The next difference is computed against this grid, so it must match what the
            // terminal has just been sent.
            shown = next;
        }
        // Drawn from scratch on a second terminal, the screen must be the same.
        VtScreen fresh(25, 80);
        fresh.feed(render_frame(nullptr, shown, {80, 25}, depth));
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                VtCell a = vt.cell(r, c), b = fresh.cell(r, c);
                std::string where = "cell " + std::to_string(r) + "," + std::to_string(c);
                EXPECT_EQ(a.ch, b.ch) << where;
                EXPECT_EQ(a.fg.kind, b.fg.kind) << where;
                // Both the RGB value and the index are compared, whichever kind the colour is.
                EXPECT_TRUE(a.fg.rgb == b.fg.rgb && a.fg.index == b.fg.index) << where;
                EXPECT_TRUE(a.bg.rgb == b.bg.rgb && a.bg.index == b.bg.index) << where;
                EXPECT_EQ(a.blink, b.blink) << where;
            }
    }
}

TEST(AnsiRenderer, SmallChangeSendsOnlyThatRun) {
    pc::TextFrame f = blank_frame();
    CellGrid before = grid_of(f);
    f.at(10, 30) = {'Q', 0x1E};
    CellGrid after = grid_of(f);
    std::string bytes = render_frame(&before, after, {80, 25}, ColourDepth::TrueColour);
    // The limit of 80 bytes is far below what sending all 2000 cells would take.
    EXPECT_LT(bytes.size(), 80u) << bytes;
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
    VtScreen vt(25, 80);
    // The difference is replayed over the earlier frame, since it carries only what changed.
    vt.feed(render_frame(nullptr, before, {80, 25}, ColourDepth::TrueColour));
    vt.feed(bytes);
    EXPECT_EQ(vt.cell(10, 30).ch, U'Q');
    expect_rgb(vt.cell(10, 30).fg, pc::kStandardColours[14], "fg");
    // Two equal grids must produce no output at all.
    EXPECT_TRUE(render_frame(&after, after, {80, 25}, ColourDepth::TrueColour).empty());
}

TEST(AnsiRenderer, CursorShownWhereTheFrameHasIt) {
    pc::TextFrame f = blank_frame();
    f.cursor_visible = true;
    f.cursor_row = 12;
    f.cursor_column = 40;
    VtScreen vt(25, 80);
    CellGrid first = grid_of(f);
    vt.feed(render_frame(nullptr, first, {80, 25}, ColourDepth::TrueColour));
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_EQ(vt.cursor_row(), 12);
    EXPECT_EQ(vt.cursor_column(), 40);

    // No cell changes here, only the cursor, so the difference must carry cursor moves too.
    f.cursor_column = 41;
    CellGrid moved = grid_of(f);
    vt.feed(render_frame(&first, moved, {80, 25}, ColourDepth::TrueColour));
    EXPECT_EQ(vt.cursor_column(), 41);

    f.cursor_visible = false;
    vt.feed(render_frame(&moved, grid_of(f), {80, 25}, ColourDepth::TrueColour));
    EXPECT_FALSE(vt.cursor_visible());
}

TEST(AnsiRenderer, LargerTerminalShowsTheScreenCentred) {
    pc::TextFrame f = blank_frame();
    f.at(0, 0) = {'A', 0x1F};
    f.at(24, 79) = {'B', 0x1F};
    f.cursor_visible = true;
    f.cursor_row = 5;
    f.cursor_column = 6;
    VtScreen vt(31, 100);
    vt.feed(render_frame(nullptr, grid_of(f), {100, 31}, ColourDepth::TrueColour));
    // The margins are (31 - 25) / 2 = 3 rows and (100 - 80) / 2 = 10 columns. Cell 24,79 thus
    // appears at 27,89, and the cursor moves from 5,6 to 8,16.
    EXPECT_EQ(vt.cell(3, 10).ch, U'A');
    EXPECT_EQ(vt.cell(27, 89).ch, U'B');
    EXPECT_EQ(vt.cell(2, 10).ch, 0u) << "row above the screen stays empty";
    EXPECT_EQ(vt.cell(3, 9).ch, 0u) << "column left of the screen stays empty";
    EXPECT_EQ(vt.cursor_row(), 8);
    EXPECT_EQ(vt.cursor_column(), 16);
}

TEST(AnsiRenderer, SmallTerminalShowsAMessage) {
    VtScreen vt(20, 60);
    // Leaves old text and a cursor away from the corner, so the message has to place itself at the
    // top left.
    vt.feed("garbage on the screen");
    vt.feed(render_too_small({60, 20}, 80, 25));
    // The message is 29 characters long, and the ten columns after it must read as blanks.
    EXPECT_EQ(vt.text(0, 0, 29), "Terminal is 60x20; need 80x25");
    EXPECT_EQ(vt.text(0, 29, 10), std::string(10, ' '));
    EXPECT_FALSE(vt.cursor_visible());
}

} // namespace
} // namespace host::terminal
