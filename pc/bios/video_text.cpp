// Interrupt 10h cursor and text functions: cursor shape and position, pages, scrolling,
// writing characters, teletype output.
#include "pc/address.h"
#include "pc/bios/video_bios.h"
#include "pc/memory.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr uint32_t kTextBase = 0xB8000;
// In the cursor start register this bit hides the cursor, so such a shape is passed on unscaled.
constexpr uint8_t kCursorOff = 0x20;

} // namespace

uint8_t VideoBios::columns() {
    uint8_t c = uint8_t(memory_.read16(bda::kScreenColumns));
    // A width of 0 would make write_chars divide by zero.
    return c ? c : 80;
}

uint8_t VideoBios::rows() {
    return uint8_t(memory_.read8(bda::kScreenRowsMinus1) + 1);
}

// Two bytes per cell, wrapped within the 32 KB window. With 80 columns and a page length of 1000h,
// page 1, row 2, column 5 is 1000h + 165 * 2 = 114Ah, so B914Ah.
uint32_t VideoBios::cell_address(uint8_t page, uint8_t row, uint8_t column) {
    uint32_t page_start = uint32_t(page & 7) * memory_.read16(bda::kRegenLength);
    return kTextBase + ((page_start + (uint32_t(row) * columns() + column) * 2) & 0x7FFF);
}

void VideoBios::set_cursor_shape(uint8_t start, uint8_t end) {
    // The shape is stored as requested, before scaling, so AH=03h returns what the program set.
    memory_.write16(bda::kCursorShape, uint16_t(start << 8 | end));
    uint8_t height = uint8_t(memory_.read16(bda::kCharHeight));
    bool emulate = !(memory_.read8(bda::kEgaMisc) & 0x01);
    if (emulate && !(start & kCursorOff) && height > 8 && start < 8 && end < 8 && start <= end) {
        // A shape given for the CGA's 8-line cell, scaled to the taller cell: an
        // underline stays at the bottom, a half block stays half, a full block full.
        uint8_t last = uint8_t(height - 1);
        if (end - start <= 1) {
            // In a 16-line cell 6-7 becomes 13-14, in a 14-line cell 11-12: the thickness is kept,
            // one line above the bottom.
            uint8_t e = uint8_t(last - 1);
            start = uint8_t(e - (end - start));
            end = e;
        } else if (start <= 2) {
            // The start line is kept, so 0-7 becomes 0-15 in a 16-line cell.
            end = last;
        } else {
            // 4-7 becomes 8-15 in a 16-line cell.
            start = uint8_t(height / 2);
            end = last;
        }
    }
    uint16_t crtc = crtc_port();
    out_index(crtc, vga::crtc::kCursorStart, start);
    out_index(crtc, vga::crtc::kCursorEnd, end);
}

void VideoBios::set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
    page &= 7;
    memory_.write16(bda::kCursorPos + page * 2, uint16_t(row << 8 | column));
    // For a page not on display the position is only remembered; select_page loads it into the
    // card later.
    if (page != memory_.read8(bda::kActivePage))
        return;
    // The card counts characters, not bytes: page start 1000h, row 2, column 5 at 80 columns gives
    // 800h + 165 = 8A5h.
    uint16_t at = uint16_t(memory_.read16(bda::kPageStart) / 2 + row * columns() + column);
    uint16_t crtc = crtc_port();
    out_index(crtc, vga::crtc::kCursorHigh, uint8_t(at >> 8));
    out_index(crtc, vga::crtc::kCursorLow, uint8_t(at));
}

void VideoBios::select_page(uint8_t page) {
    page &= 7;
    uint16_t start = uint16_t(page * memory_.read16(bda::kRegenLength));
    // Both variables must be written before set_cursor_position below, which compares against the
    // active page and adds the page start.
    memory_.write8(bda::kActivePage, page);
    memory_.write16(bda::kPageStart, start);
    // Text pages count in character positions, graphics pages in bytes.
    uint16_t address = memory_.read8(bda::kVideoMode) <= 7 ? uint16_t(start / 2) : start;
    uint16_t crtc = crtc_port();
    out_index(crtc, vga::crtc::kStartHigh, uint8_t(address >> 8));
    out_index(crtc, vga::crtc::kStartLow, uint8_t(address));
    uint16_t pos = memory_.read16(bda::kCursorPos + page * 2);
    set_cursor_position(page, uint8_t(pos >> 8), uint8_t(pos));
}

// Works on the active page with inclusive corners, clipped to the screen at the bottom and right.
// A window that is empty after clipping is left untouched.
void VideoBios::scroll(Regs& r, Scroll direction) {
    const bool up = direction == Scroll::Up;
    int n_rows = rows(), n_columns = columns();
    int top = r.ch(), left = r.cl(), bottom = r.dh(), right = r.dl();
    if (bottom >= n_rows)
        bottom = n_rows - 1;
    if (right >= n_columns)
        right = n_columns - 1;
    if (top > bottom || left > right)
        return;
    uint8_t page = memory_.read8(bda::kActivePage);
    int height = bottom - top + 1;
    // A count of 0, or one larger than the window, blanks the whole window.
    int lines = r.al() == 0 || r.al() > height ? height : r.al();
    uint8_t blank_attr = r.bh();
    for (int i = 0; i < height; ++i) {
        // Rows are filled starting at the edge the text moves towards, so each source row is read
        // before it is overwritten. Scrolling rows 0-24 up by 1 copies row 1 to 0 first and blanks
        // row 24 last.
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        bool from_inside = up ? from <= bottom : from >= top;
        for (int col = left; col <= right; ++col) {
            uint16_t cell = from_inside
                                ? memory_.read16(cell_address(page, uint8_t(from), uint8_t(col)))
                                : uint16_t(blank_attr << 8 | ' ');
            memory_.write16(cell_address(page, uint8_t(row), uint8_t(col)), cell);
        }
    }
}

// The cursor stays where it is. A run continues on the next row and stops at the end of the page:
// at row 24, column 78 of an 80 x 25 screen, a count of 5 writes two cells.
void VideoBios::write_chars(Regs& r, Cells written) {
    const bool with_attribute = written == Cells::CharactersAndAttributes;
    uint8_t page = r.bh() & 7;
    uint16_t pos = memory_.read16(bda::kCursorPos + page * 2);
    uint32_t n_columns = columns(), cells = uint32_t(rows()) * n_columns;
    uint32_t at = uint32_t(pos >> 8) * n_columns + uint8_t(pos);
    for (uint32_t i = 0; i < r.cx && at + i < cells; ++i) {
        uint8_t row = uint8_t((at + i) / n_columns), col = uint8_t((at + i) % n_columns);
        uint32_t address = cell_address(page, row, col);
        memory_.write8(address, r.al());
        if (with_attribute)
            memory_.write8(address + 1, r.bl());
    }
}

void VideoBios::teletype(uint8_t ch) {
    uint8_t page = memory_.read8(bda::kActivePage);
    uint16_t pos = memory_.read16(bda::kCursorPos + page * 2);
    uint8_t row = uint8_t(pos >> 8), column = uint8_t(pos);
    uint8_t n_rows = rows(), n_columns = columns();
    switch (ch) {
    // The bell neither draws nor moves the cursor.
    case 0x07: return;
    case 0x08:
        if (column > 0)
            --column;
        break;
    case 0x0A: ++row; break;
    case 0x0D: column = 0; break;
    default:
        memory_.write8(cell_address(page, row, column), ch);
        // The wrap happens right after the last column is written, so a character in the bottom
        // right corner scrolls the screen at once.
        if (++column >= n_columns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row >= n_rows) {
        // The new line takes the attribute of the cell at the cursor, as the BIOS does.
        uint8_t attr = memory_.read8(cell_address(page, uint8_t(n_rows - 1), column) + 1);
        Regs s;
        // One line up over the whole screen: CX = 0 is the top left corner and DX the bottom
        // right, 184Fh for 80 x 25. scroll doesn't look at AH.
        s.ax = 0x0601;
        s.set_bh(attr);
        s.cx = 0;
        s.dx = uint16_t((n_rows - 1) << 8 | (n_columns - 1));
        scroll(s, Scroll::Up);
        row = uint8_t(n_rows - 1);
    }
    set_cursor_position(page, row, column);
}

} // namespace pc
