/*
 * Converts a PC text frame into a grid of Unicode cells with their palette colours looked up, and
 * copies the cursor across.
 */
#include "host/terminal/cell_grid.h"
#include "pc/cp437.h"

namespace host::terminal {

void text_frame_to_grid(const pc::TextFrame& frame, bool blink_enabled, CellGrid& grid) {
    if (grid.columns != pc::TextFrame::kColumns || grid.rows != pc::TextFrame::kRows)
        grid.resize(pc::TextFrame::kColumns, pc::TextFrame::kRows);
    for (size_t i = 0; i < frame.cells.size(); ++i) {
        const pc::TextCell& in = frame.cells[i];
        Cell& out = grid.cells[i];
        char32_t c = pc::kCp437ToUnicode[in.ch];
        out.ch = c == 0 ? U' ' : c;
        out.fg_index = in.attr & 0x0F;
        // With blinking on, the top attribute bit means blink and leaves three for the background:
        // 0x9F is background 1, blinking. With it off, 0x9F is background 9.
        out.bg_index = blink_enabled ? (in.attr >> 4) & 0x07 : in.attr >> 4;
        out.blink = blink_enabled && (in.attr & 0x80);
        out.fg = frame.palette[out.fg_index];
        out.bg = frame.palette[out.bg_index];
    }
    grid.cursor_visible = frame.cursor_visible;
    grid.cursor_row = frame.cursor_row;
    grid.cursor_column = frame.cursor_column;
}

} // namespace host::terminal
