/*
 * Fills a pixel frame with what the card shows now. display_frame() hands both to frame_of(),
 * which settles at compile time whether the card draws itself or its text cells are painted as
 * blocks.
 */
#include "host/window/frame_source.h"

#include "pc/vga/vga.h"

namespace host {

namespace {

// Stand-in until the card renders itself: each text cell as its background with a block
// of its foreground colour where a character stands. Never used once render() exists.
[[maybe_unused]] void text_cells_as_blocks(const pc::Vga& vga, pc::PixelFrame& frame) {
    constexpr int kCellWidth = 8;
    constexpr int kCellHeight = 16;
    pc::TextFrame text;
    vga.text_frame(text);
    frame.width = pc::TextFrame::kColumns * kCellWidth;
    frame.height = pc::TextFrame::kRows * kCellHeight;
    // Filling with FFh makes every pixel opaque: the loop below writes only the three colour bytes
    // and leaves the fourth.
    frame.rgba.assign(size_t(frame.width) * size_t(frame.height) * 4, 0xFF);
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            int row = y / kCellHeight, column = x / kCellWidth;
            int cy = y % kCellHeight, cx = x % kCellWidth;
            const pc::TextCell& cell = text.at(row, column);
            bool glyph = cell.ch != 0 && cell.ch != ' ' && cell.ch != 0xFF && cy >= 3 && cy < 13 &&
                         cx >= 1 && cx < 7;
            bool cursor = text.cursor_visible && row == text.cursor_row &&
                          column == text.cursor_column && cy >= 14;
            // The low four bits of the attribute pick the foreground and bits 4 to 6 the
            // background; bit 7 is dropped, so 9Fh gives colour 15 on colour 1.
            pc::Rgb c = text.palette[glyph || cursor ? cell.attr & 0x0F : (cell.attr >> 4) & 0x07];
            uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
}

template <typename Card>
void frame_of(Card& vga, pc::PixelFrame& frame) {
    // The test depends on the template parameter, so the branch not taken is discarded rather than
    // compiled.
    if constexpr (requires(Card & v, pc::PixelFrame & f) { v.render(f); })
        vga.render(frame);
    else
        text_cells_as_blocks(vga, frame);
}

} // namespace

void display_frame(pc::Vga& vga, pc::PixelFrame& frame) {
    frame_of(vga, frame);
}

} // namespace host
