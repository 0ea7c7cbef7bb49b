#pragma once

#include "host/terminal/cell_grid.h"
#include "pc/display.h"

#include <array>
#include <cstdint>
#include <string>

namespace host::terminal {

// A terminal cell's size in pixels; the usual 1:2 shape when the terminal does not say.
struct CellShape {
    int width_px = 8;
    int height_px = 16;
};

// Where a picture shown at the 4:3 shape of a PC monitor lands: whole cells, centred.
struct Placement {
    int top = 0;
    int left = 0;
    int columns = 0;
    int rows = 0;
};

// The largest 4:3 area of cells that fits in the terminal (`spare_rows` kept free below).
Placement fit_four_by_three(TermSize size, CellShape cell, int spare_rows = 0);

// The picture as half blocks: each cell shows two pixels, the upper as the foreground of
// U+2580 and the lower as the background; each pixel is the average of the picture's
// pixels it covers. The grid is the fitted size; the renderer centres it.
void picture_to_blocks(const pc::PixelFrame& frame, TermSize size, CellShape cell, CellGrid& grid);

// The nearest of the 16 standard PC colours (for terminals with only 16 colours).
uint8_t nearest_pc_colour(pc::Rgb c);

// A sixel image of the picture scaled to `width_px` × `height_px` (nearest pixel), with
// one colour register per distinct colour (16 in the PC's modes), 1:1 pixels. With
// `detail` above 1 it is drawn in blocks `detail` pixels wide and up to 6 high (never
// across a six-row band), which cost a fraction of the bytes.
std::string sixel_image(const pc::PixelFrame& frame, int width_px, int height_px, int detail = 1);

// The picture for kitty's graphics protocol at its own resolution: a paletted PNG (zlib
// inside) for up to 256 colours, else RGB zlib-compressed; base64 in chunks, placed over
// `columns` × `rows` cells at the cursor, replacing the image of the same id. The cursor
// does not move.
std::string kitty_image(const pc::PixelFrame& frame, int columns, int rows, uint32_t image_id);

// Removes every kitty image on the screen.
inline constexpr const char* kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

} // namespace host::terminal
