#pragma once

#include "host/terminal/cell_grid.h"

#include <string>
#include <string_view>

namespace host::terminal {

// The bytes that take a terminal of `size` from showing `previous` to showing `next`,
// centred. With no previous frame (or one of another shape) the whole screen is cleared
// and drawn. Only changed runs of cells are sent, each after a cursor move, with just the
// colour changes it needs; the frame is wrapped in synchronized-output marks. Empty when
// nothing changed.
// Pre: `next` fits in `size` (see fits()).
std::string render_frame(const CellGrid* previous, const CellGrid& next, TermSize size,
                         ColourDepth depth);

// True when a grid of the given shape fits in the terminal.
inline bool fits(const CellGrid& grid, TermSize size) {
    return grid.columns <= size.columns && grid.rows <= size.rows;
}

// A cleared screen with the message that the terminal is too small for the picture.
std::string render_too_small(TermSize size, int need_columns, int need_rows);

// The message itself: "Terminal is 60x20; need 80x25".
std::string too_small_message(TermSize size, int need_columns, int need_rows);

// The status line on the terminal's last row, in the terminal's own colours, the rest of
// the row cleared; the cursor is left where it was.
std::string render_status_row(TermSize size, std::string_view text);

} // namespace host::terminal
