/*
 * Maps rows and columns to the text page's memory and reads, writes, fills and scrolls cells
 * there. cell(), put() and put_attr() check the position, so drawing that reaches off the screen
 * is clipped.
 */
#include "kit/text_screen.h"

#include "pc/pc.h"

#include <algorithm>

namespace kit {

namespace {

uint32_t address(int row, int column) {
    // Two bytes a cell: row 1, column 2 is cell 82, at B8000h + 164 = B80A4h.
    return TextScreen::kBase + uint32_t(row * TextScreen::kColumns + column) * 2;
}

} // namespace

uint16_t TextScreen::cell(int row, int column) const {
    if (!inside(row, column))
        return 0;
    return pc_.memory().read16(address(row, column));
}

void TextScreen::put(int row, int column, uint16_t cell) {
    if (inside(row, column))
        pc_.memory().write16(address(row, column), cell);
}

void TextScreen::put_attr(int row, int column, uint8_t attr) {
    // The attribute is the cell's high byte, which lies second in memory.
    if (inside(row, column))
        pc_.memory().write8(address(row, column) + 1, attr);
}

void TextScreen::fill(int top, int left, int bottom, int right, uint8_t ch, uint8_t attr) {
    for (int row = std::max(top, 0); row <= bottom && row < kRows; ++row)
        for (int column = std::max(left, 0); column <= right && column < kColumns; ++column)
            put(row, column, ch, attr);
}

void TextScreen::scroll_up(int top, int left, int bottom, int right, uint8_t attr) {
    // Goes from the top down, so each row is read before it is overwritten; a single row is just
    // blanked.
    for (int row = top; row < bottom; ++row)
        for (int column = left; column <= right; ++column)
            put(row, column, cell(row + 1, column));
    fill(bottom, left, bottom, right, ' ', attr);
}

} // namespace kit
