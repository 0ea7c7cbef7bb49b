#pragma once

#include "pc/display.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::terminal {

// How the terminal takes colours: the 16 ANSI colours, xterm's 256, or 24-bit RGB.
enum class ColourDepth { Ansi16, TrueColour, Colour256 };

// One character cell as the terminal should show it. Both colour forms are kept, so the
// renderer can use whichever the terminal understands.
struct Cell {
    char32_t ch = ' ';
    uint8_t fg_index = 7; // PC colour number 0-15
    uint8_t bg_index = 0;
    pc::Rgb fg{0xAA, 0xAA, 0xAA};
    pc::Rgb bg{};
    bool blink = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of cells with an optional cursor, the form both text mode and the block
// picture of a graphics mode are drawn from.
struct CellGrid {
    int columns = 0;
    int rows = 0;
    std::vector<Cell> cells;
    bool cursor_visible = false;
    int cursor_row = 0;
    int cursor_column = 0;

    void resize(int new_columns, int new_rows) {
        columns = new_columns;
        rows = new_rows;
        cells.assign(size_t(columns) * size_t(rows), Cell{});
    }
    Cell& at(int row, int column) { return cells[size_t(row) * columns + column]; }
    const Cell& at(int row, int column) const { return cells[size_t(row) * columns + column]; }
};

// The terminal's size in character cells.
struct TermSize {
    int columns = 80;
    int rows = 25;
    friend bool operator==(TermSize, TermSize) = default;
};

// The PC's text screen as cells. `blink_enabled` is the attribute controller's choice for
// attribute bit 7: blinking, or a bright background.
void text_frame_to_grid(const pc::TextFrame& frame, bool blink_enabled, CellGrid& grid);

// The ANSI colour number (0-15) that shows PC colour number 0-15 (IRGB to ANSI's BGR order).
constexpr uint8_t ansi_colour(uint8_t pc_colour) {
    constexpr uint8_t kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return uint8_t(kOrder[pc_colour & 7] | (pc_colour & 8));
}

} // namespace host::terminal
