// Attribute controller (3C0h index/data with its flip-flop, 3C1h read): palette
// registers, mode control, overscan, colour plane enable, pel panning, colour select.
#include "pc/vga/vga.h"

namespace pc {

void Vga::attr_write(uint8_t value) {
    auto& a = regs_.attr;
    // Writes alternate between index and data. Bit 5 of an index write is kept apart from the
    // index, so 20h selects register 00h and turns the palette source on.
    if (!a.flip_flop_data) {
        a.index = value & 0x1F;
        bool source = (value & 0x20) != 0;
        a.flip_flop_data = true;
        // Each data write needs an index write before it, so the display is told only when the
        // source bit flips.
        if (source != a.palette_source) {
            a.palette_source = source;
            display_changed();
        }
        return;
    }
    a.flip_flop_data = false;
    if (a.index < 0x10) {
        a.palette[a.index] = value & 0x3F;
    } else {
        switch (a.index) {
        case 0x10: a.mode = vga::reg_from<vga::AttrMode>(value); break;
        case 0x11: a.overscan = value; break;
        case 0x12: a.plane_enable = value & 0x0F; break;
        case 0x13: a.pel_panning = value & 0x0F; break;
        case 0x14: a.colour_select = value & 0x0F; break;
        // Indexes 15h-1Fh store nothing, but the flip-flop has already gone back to index, so the
        // next write stays in step.
        default: return;
        }
    }
    display_changed();
}

uint8_t Vga::attr_read() const {
    const auto& a = regs_.attr;
    if (a.index < 0x10)
        return a.palette[a.index];
    switch (a.index) {
    case 0x10: return vga::reg_byte(a.mode);
    case 0x11: return a.overscan;
    case 0x12: return a.plane_enable;
    case 0x13: return a.pel_panning;
    case 0x14: return a.colour_select;
    default: return 0xFF;
    }
}

} // namespace pc
