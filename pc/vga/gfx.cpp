// Graphics controller (3CEh index, 3CFh data): the registers of the read and write logic.
#include "pc/vga/vga.h"

namespace pc {

// Stores the byte under the current index, cut to the bits kept for that register. The memory code
// relies on the cut: set_reset, enable_set_reset and both colour compare registers index the
// 16-entry kPlaneBytes without a check.
void Vga::gfx_write(uint8_t value) {
    auto& g = regs_.gfx;
    switch (g.index) {
    case 0x00: g.set_reset = value & 0x0F; break;
    case 0x01: g.enable_set_reset = value & 0x0F; break;
    case 0x02: g.colour_compare = value & 0x0F; break;
    case 0x03: g.rotate = vga::reg_from<vga::GfxRotate>(value & 0x1F); break;
    case 0x04: g.read_map = value & 0x03; break;
    case 0x05: g.mode = vga::reg_from<vga::GfxMode>(value & 0x7B); break;
    case 0x06: g.misc = vga::reg_from<vga::GfxMisc>(value & 0x0F); break;
    case 0x07: g.colour_dont_care = value & 0x0F; break;
    case 0x08: g.bit_mask = value; break;
    default: break;
    }
}

// Returns the stored value, not the byte written: FFh sent to register 00h reads back as 0Fh.
// Indexes above 08h read as FFh, and gfx_write drops writes to them.
uint8_t Vga::gfx_read() const {
    const auto& g = regs_.gfx;
    switch (g.index) {
    case 0x00: return g.set_reset;
    case 0x01: return g.enable_set_reset;
    case 0x02: return g.colour_compare;
    case 0x03: return vga::reg_byte(g.rotate);
    case 0x04: return g.read_map;
    case 0x05: return vga::reg_byte(g.mode);
    case 0x06: return vga::reg_byte(g.misc);
    case 0x07: return g.colour_dont_care;
    case 0x08: return g.bit_mask;
    default: return 0xFF;
    }
}

} // namespace pc
