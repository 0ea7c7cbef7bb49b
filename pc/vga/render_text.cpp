// Text modes: characters and attributes from planes 0 and 1, glyphs from plane 2,
// cells of 8 or 9 dots, the cursor drawn.
#include "pc/vga/render.h"
#include "pc/vga/vga.h"

#include <cstring>
#include <vector>

namespace pc::vga {

namespace {

// Where character map n starts in plane 2.
uint32_t char_map_base(unsigned n) {
    // Bits 0 and 1 of n step by 16 KB and bit 2 adds 8 KB, so maps 4 to 7 lie halfway between maps
    // 0 to 3: n = 5 gives 0x4000 + 0x2000 = 0x6000.
    return (n & 3) * 0x4000 + (n >> 2) * 0x2000;
}

} // namespace

void render_text(const VgaRegisters& regs, const Planes& planes, const DisplayGeometry& g,
                 const std::array<Rgba, 16>& colours, PixelFrame& frame) {
    const auto& r = regs.crtc.regs;
    auto cursor_start = reg_from<CrtcCursorStart>(r[crtc::kCursorStart]);
    auto cursor_end = reg_from<CrtcCursorEnd>(r[crtc::kCursorEnd]);
    uint32_t cursor = uint32_t(r[crtc::kCursorHigh]) << 8 | r[crtc::kCursorLow];
    // A start line below the end line on the screen hides the cursor altogether; it does not wrap
    // round the cell.
    bool cursor_on = !cursor_start.off && cursor_start.start <= cursor_end.end;
    const auto& cm = regs.seq.char_map;
    uint32_t map_a = char_map_base(cm.map_a_high << 2 | cm.map_a_low);
    uint32_t map_b = char_map_base(cm.map_b_high << 2 | cm.map_b_low);
    bool blink = regs.attr.mode.blink;
    bool nine = g.cell_width == 9;
    bool line_graphics = regs.attr.mode.line_graphics;
    const uint8_t* chars = planes[0].data();
    const uint8_t* attrs = planes[1].data();
    const uint8_t* font = planes[2].data();

    // One cell more than a row shows, because the copy at the end of each line starts g.pan dots
    // in and still needs g.width dots after that.
    std::vector<Rgba> line(size_t(g.columns + 1) * g.cell_width);
    for (int y = 0; y < g.height; ++y) {
        // The preset row scrolls by scan lines: with 16-line cells and a preset of 3, y = 0 shows
        // scan 3 of row 0 and y = 13 is the first line of row 1.
        int l = y + g.preset_row;
        int row = l / g.char_height;
        uint32_t scan = uint32_t(l % g.char_height);
        uint32_t ma = g.start + uint32_t(row) * g.pitch;
        bool cursor_scan = cursor_on && scan >= cursor_start.start && scan <= cursor_end.end;
        Rgba* out = line.data();
        for (int col = 0; col <= g.columns; ++col) {
            // Kept apart from the shifted address below, since the cursor registers count in cells
            // before address_shift is applied.
            uint32_t cell = (ma + uint32_t(col)) & 0xFFFF;
            uint32_t a = (cell << g.address_shift) & 0xFFFF;
            uint8_t c = chars[a], at = attrs[a];
            Rgba fg = colours[at & 0x0F];
            Rgba bg = colours[blink ? (at >> 4) & 7 : at >> 4];
            // Attribute bit 3 picks the character map as well as the bright foreground. Glyphs lie
            // 32 bytes apart whatever the cell height, so character 0x41 starts 0x820 into its
            // map.
            uint32_t glyph_at = ((at & 8) ? map_a : map_b) + uint32_t(c) * 32 + scan;
            // A cell can be taller than 32 lines; the lines beyond stay background instead of
            // running into the next glyph.
            uint32_t bits = scan < 32 ? font[glyph_at & 0xFFFF] : 0;
            if (cursor_scan && cell == cursor)
                bits = 0x1FF;
            else if (nine)
                bits = bits << 1 | (line_graphics && c >= 0xC0 && c <= 0xDF ? bits & 1 : 0);
            else
                bits <<= 1;
            // The dots are nine bits with the leftmost in bit 8. Subtracting a dot from 0 gives
            // all ones or all zeros, so the XOR yields fg for a set dot and bg for a clear one
            // without a branch.
            Rgba diff = fg ^ bg;
            for (int i = 0; i < 8; ++i)
                out[i] = bg ^ (diff & (0u - ((bits >> (8 - i)) & 1)));
            if (nine)
                out[8] = bg ^ (diff & (0u - (bits & 1)));
            out += g.cell_width;
        }
        std::memcpy(&frame.rgba[size_t(y) * g.width * 4], line.data() + g.pan, size_t(g.width) * 4);
    }
}

} // namespace pc::vga

namespace pc {

void Vga::text_frame(TextFrame& frame) const {
    vga::DisplayGeometry g = geometry();
    // A pitch of 0 would divide by zero in the cursor sums below.
    uint32_t pitch = g.pitch ? g.pitch : TextFrame::kColumns;
    for (int row = 0; row < TextFrame::kRows; ++row)
        for (int col = 0; col < TextFrame::kColumns; ++col) {
            uint32_t cell = g.start + uint32_t(row) * pitch + uint32_t(col);
            uint32_t a = (cell << g.address_shift) & (kPlaneSize - 1);
            frame.at(row, col) = {planes_[0][a], planes_[1][a]};
        }
    const auto& r = regs_.crtc.regs;
    auto cursor_start = vga::reg_from<vga::CrtcCursorStart>(r[vga::crtc::kCursorStart]);
    auto cursor_end = vga::reg_from<vga::CrtcCursorEnd>(r[vga::crtc::kCursorEnd]);
    uint32_t cursor = uint32_t(r[vga::crtc::kCursorHigh]) << 8 | r[vga::crtc::kCursorLow];
    // A cursor before the start address wraps to a large offset (one cell before gives 0xFFFF),
    // which the row check below can reject. With a pitch of 80, offset 165 is row 2, column 5.
    uint32_t at = (cursor - g.start) & 0xFFFF;
    frame.cursor_row = int(at / pitch);
    frame.cursor_column = int(at % pitch);
    frame.cursor_visible = !cursor_start.off && cursor_start.start <= cursor_end.end &&
                           int(cursor_start.start) < g.char_height &&
                           frame.cursor_row < TextFrame::kRows &&
                           frame.cursor_column < TextFrame::kColumns;
    frame.palette = vga::attribute_colours(regs_, is_vga());
}

} // namespace pc
