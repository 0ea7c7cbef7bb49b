#include "pc/bios/video_bios.h"

#include "pc/address.h"
#include "pc/memory.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

constexpr uint32_t kTextBase = 0xB8000;
constexpr uint8_t kColumns = 80;
constexpr uint8_t kRows = 25;

} // namespace

VideoBios::VideoBios(Vga& vga, Memory& memory, Adapter adapter)
    : vga_(vga), memory_(memory), adapter_(adapter) {}

void VideoBios::power_on() {
    memory_.write16(bda::kCrtcPort, 0x3D4);
    memory_.write8(bda::kVgaFlags, 0x11);
    set_mode(0x03);
}

uint32_t VideoBios::cell_address(uint8_t row, uint8_t column) const {
    return kTextBase + memory_.read16(bda::kPageStart) + (uint32_t(row) * kColumns + column) * 2;
}

void VideoBios::set_mode(uint8_t mode) {
    bool keep_memory = mode & 0x80;
    mode &= 0x7F;
    memory_.write8(bda::kVideoMode, mode);
    memory_.write16(bda::kScreenColumns, kColumns);
    memory_.write16(bda::kRegenLength, 4096);
    memory_.write16(bda::kPageStart, 0);
    memory_.write8(bda::kActivePage, 0);
    memory_.write8(bda::kScreenRowsMinus1, kRows - 1);
    memory_.write16(bda::kCharHeight, 16);
    for (int page = 0; page < 8; ++page)
        memory_.write16(bda::kCursorPos + page * 2, 0);
    vga_.set_crtc(0x0C, 0);
    vga_.set_crtc(0x0D, 0);
    if (!keep_memory)
        for (uint32_t i = 0; i < 0x4000; ++i)
            memory_.write16(kTextBase + i * 2, 0x0720);
    set_cursor_shape(0x0D, 0x0E);
    set_cursor_position(0, 0, 0);
}

void VideoBios::set_cursor_shape(uint8_t start, uint8_t end) {
    memory_.write16(bda::kCursorShape, uint16_t(start << 8 | end));
    vga_.set_crtc(0x0A, start);
    vga_.set_crtc(0x0B, end);
}

void VideoBios::set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
    memory_.write16(bda::kCursorPos + (page & 7) * 2, uint16_t(row << 8 | column));
    if (page == memory_.read8(bda::kActivePage)) {
        uint16_t at = uint16_t(memory_.read16(bda::kPageStart) / 2 + row * kColumns + column);
        vga_.set_crtc(0x0E, uint8_t(at >> 8));
        vga_.set_crtc(0x0F, uint8_t(at));
    }
}

void VideoBios::write_cell(uint8_t row, uint8_t column, uint8_t ch, uint8_t attr) {
    memory_.write16(cell_address(row, column), uint16_t(attr << 8 | ch));
}

void VideoBios::write_char_only(uint8_t row, uint8_t column, uint8_t ch) {
    memory_.write8(cell_address(row, column), ch);
}

void VideoBios::scroll(Regs& r, bool up) {
    int top = r.ch(), left = r.cl(), bottom = r.dh(), right = r.dl();
    if (bottom >= kRows)
        bottom = kRows - 1;
    if (right >= kColumns)
        right = kColumns - 1;
    if (top > bottom || left > right)
        return;
    int height = bottom - top + 1;
    int lines = r.al() == 0 || r.al() > height ? height : r.al();
    uint8_t blank_attr = r.bh();
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        bool from_inside = up ? from <= bottom : from >= top;
        for (int col = left; col <= right; ++col) {
            uint16_t cell = from_inside ? memory_.read16(cell_address(uint8_t(from), uint8_t(col)))
                                        : uint16_t(blank_attr << 8 | ' ');
            memory_.write16(cell_address(uint8_t(row), uint8_t(col)), cell);
        }
    }
}

void VideoBios::teletype(uint8_t ch) {
    uint8_t page = memory_.read8(bda::kActivePage);
    uint16_t pos = memory_.read16(bda::kCursorPos + page * 2);
    uint8_t row = uint8_t(pos >> 8), column = uint8_t(pos);
    switch (ch) {
    case 0x07: return;
    case 0x08:
        if (column > 0)
            --column;
        break;
    case 0x0A: ++row; break;
    case 0x0D: column = 0; break;
    default:
        write_char_only(row, column, ch);
        if (++column >= kColumns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row >= kRows) {
        // The new line takes the attribute of the cell at the cursor, as the BIOS does.
        uint8_t attr = memory_.read8(cell_address(kRows - 1, column) + 1);
        Regs s;
        s.ax = 0x0601;
        s.set_bh(attr);
        s.cx = 0;
        s.dx = uint16_t((kRows - 1) << 8 | (kColumns - 1));
        scroll(s, true);
        row = kRows - 1;
    }
    set_cursor_position(page, row, column);
}

void VideoBios::int10(Regs& r) {
    switch (r.ah()) {
    case 0x00: set_mode(r.al()); break;
    case 0x01: set_cursor_shape(r.ch(), r.cl()); break;
    case 0x02: set_cursor_position(r.bh(), r.dh(), r.dl()); break;
    case 0x03: {
        uint16_t pos = memory_.read16(bda::kCursorPos + (r.bh() & 7) * 2);
        r.dx = pos;
        r.cx = memory_.read16(bda::kCursorShape);
        break;
    }
    case 0x06: scroll(r, true); break;
    case 0x07: scroll(r, false); break;
    case 0x08: {
        uint16_t pos = memory_.read16(bda::kCursorPos + (r.bh() & 7) * 2);
        r.ax = memory_.read16(cell_address(uint8_t(pos >> 8), uint8_t(pos)));
        break;
    }
    case 0x09:
    case 0x0A: {
        uint16_t pos = memory_.read16(bda::kCursorPos + (r.bh() & 7) * 2);
        uint32_t at = (uint32_t(pos >> 8) * kColumns + uint8_t(pos));
        for (uint32_t i = 0; i < r.cx && at + i < uint32_t(kRows) * kColumns; ++i) {
            uint8_t row = uint8_t((at + i) / kColumns), col = uint8_t((at + i) % kColumns);
            if (r.ah() == 0x09)
                write_cell(row, col, r.al(), r.bl());
            else
                write_char_only(row, col, r.al());
        }
        break;
    }
    case 0x0E: teletype(r.al()); break;
    case 0x0F:
        r.set_al(memory_.read8(bda::kVideoMode));
        r.set_ah(uint8_t(memory_.read16(bda::kScreenColumns)));
        r.set_bh(memory_.read8(bda::kActivePage));
        break;
    default: break;
    }
    (void)adapter_;
}

} // namespace pc
