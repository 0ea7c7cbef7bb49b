#pragma once

#include "host/terminal/cell_grid.h"
#include "host/terminal/graphics.h"
#include "pc/display.h"

#include <cstdint>
#include <string>

namespace pc {
class Vga;
}

namespace host::terminal {

// How a graphics mode's picture reaches the terminal.
enum class GraphicsKind { Blocks, Kitty, Sixel };

// Where graphics modes are drawn: the whole terminal but its last row when it has more
// rows than the text screen (that row carries the status line, and a sixel image can end
// above it without scrolling the screen).
TermSize picture_area(TermSize size);

// The cells a graphics mode's picture covers: the largest 4:3 area of the picture area,
// centred, for blocks, sixel and kitty alike (sixel keeps a row spare in a terminal of
// exactly 25 rows).
Placement image_placement(TermSize terminal, CellShape cell, GraphicsKind kind);

// Turns the video card's display into the bytes that bring the terminal up to date,
// remembering what the terminal shows so that only changes are sent. Knows nothing of
// the tty itself, so tests and benchmarks run it on its own.
class Painter {
public:
    Painter(ColourDepth depth, GraphicsKind graphics) : depth_(depth), graphics_(graphics) {}

    // The bytes to send (empty when nothing changed). `redraw` forgets what the terminal
    // shows (after a resize, a suspension, or anything else that may have disturbed it).
    std::string paint(const pc::Vga& vga, TermSize size, bool redraw);

    ColourDepth depth() const { return depth_; }
    GraphicsKind graphics() const { return graphics_; }
    // The terminal's cell size in pixels, when it is known (1:2 is assumed otherwise).
    void set_cell_shape(CellShape cell) { cell_ = cell; }
    CellShape cell_shape() const { return cell_; }
    // How coarsely the next graphics mode picture is drawn (1: every pixel; see coarsen).
    void set_detail(int detail) { detail_ = detail; }
    int detail() const { return detail_; }
    // The picture on the screen was drawn coarser than every pixel.
    bool coarse() const { return shown_detail_ > 1; }

private:
    enum class Showing { Unknown, TooSmall, Cells, Image };

    std::string paint_text(const pc::Vga& vga, TermSize size);
    std::string paint_graphics(const pc::Vga& vga, TermSize size);
    // Bytes that remove a picture drawn as an image, before cells are drawn again.
    std::string clear_image();

    ColourDepth depth_;
    GraphicsKind graphics_;
    CellShape cell_;
    int detail_ = 1;
    int shown_detail_ = 1; // how coarsely the picture on the screen was drawn
    bool kitty_image_shown_ = false;
    Showing showing_ = Showing::Unknown;
    TermSize shown_size_;
    bool shown_text_ = true; // what the cells or image on screen came from
    CellGrid shown_;
    CellGrid next_;
    pc::TextFrame text_;
    pc::PixelFrame pixels_;
    pc::PixelFrame small_;       // the picture shrunk for a coarse kitty image
    pc::PixelFrame image_shown_; // the picture last sent as an image
};

} // namespace host::terminal
