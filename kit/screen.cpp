/*
 * Saves and restores the whole text page and controls the hardware cursor through BIOS interrupt
 * 10h. A saved copy is good for one restore, which then gives up its block. hide_cursor() and
 * show_cursor() work together through shown_cursor_shape_, where the first leaves the shape that
 * the second sets again.
 */
#include "kit/kit.h"

#include "pc/pc.h"

namespace kit {

namespace {

constexpr uint16_t kHiddenBit = 0x2000;
constexpr int kCells = TextScreen::kRows * TextScreen::kColumns;

} // namespace

SavedScreen Kit::save_screen() {
    // 25 x 80 cells of 2 bytes and the row count make 4001 bytes, with the count at offset 4000.
    pc::FarBlock block = pc_.heap().allocate(kCells * 2 + 1);
    if (!block)
        return {};
    auto bytes = block.bytes();
    for (int i = 0; i < kCells; ++i) {
        uint16_t cell = screen_.cell(i / TextScreen::kColumns, i % TextScreen::kColumns);
        bytes[size_t(i) * 2] = uint8_t(cell);
        bytes[size_t(i) * 2 + 1] = uint8_t(cell >> 8);
    }
    bytes[kCells * 2] = uint8_t(TextScreen::kRows);
    return SavedScreen(std::move(block));
}

void Kit::restore_screen(SavedScreen& saved) {
    if (!saved)
        return;
    auto bytes = saved.block_.bytes();
    int rows = std::min<int>(bytes[kCells * 2], TextScreen::kRows);
    for (int i = 0; i < rows * TextScreen::kColumns; ++i)
        screen_.put(i / TextScreen::kColumns, i % TextScreen::kColumns,
                    uint16_t(bytes[size_t(i) * 2 + 1] << 8 | bytes[size_t(i) * 2]));
    saved.block_.reset();
}

CursorPos Kit::cursor() {
    pc::Regs r;
    r.ax = 0x0300;
    pc_.int10(r);
    return {r.dh(), r.dl()};
}

void Kit::set_cursor(CursorPos at) {
    pc::Regs r;
    r.ax = 0x0200;
    // Row in DH, column in DL: row 5, column 10 gives 050Ah.
    r.dx = uint16_t((at.row & 0xFF) << 8 | (at.column & 0xFF));
    pc_.int10(r);
}

bool Kit::cursor_hidden() {
    pc::Regs r;
    r.ax = 0x0300;
    pc_.int10(r);
    return (r.cx & kHiddenBit) != 0;
}

void Kit::hide_cursor() {
    pc::Regs r;
    r.ax = 0x0300;
    pc_.int10(r);
    // A cursor already hidden must not be saved, or show_cursor() would set a hidden shape again.
    if (r.cx & kHiddenBit)
        return;
    shown_cursor_shape_ = r.cx;
    pc::Regs hide;
    hide.ax = 0x0100;
    hide.cx = kHiddenBit;
    pc_.int10(hide);
}

void Kit::show_cursor() {
    pc::Regs r;
    r.ax = 0x0100;
    r.cx = shown_cursor_shape_;
    pc_.int10(r);
}

void Kit::clear_screen(uint8_t attr) {
    screen_.fill(0, 0, TextScreen::kRows - 1, TextScreen::kColumns - 1, ' ', attr);
    set_cursor({0, 0});
}

} // namespace kit
