// Interrupt 10h AH=10h: palette registers, overscan, blink and the DAC.
#include "pc/address.h"
#include "pc/bios/video_bios.h"
#include "pc/memory.h"
#include "pc/vga/vga.h"

namespace pc {

void VideoBios::write_attribute(uint8_t index, uint8_t value) {
    vga_.reset_attribute_flip_flop();
    out(0x3C0, index);
    out(0x3C0, value);
    out(0x3C0, 0x20); // the palette back to the display
}

uint8_t VideoBios::read_attribute(uint8_t index) {
    vga_.reset_attribute_flip_flop();
    out(0x3C0, index);
    uint8_t value = in(0x3C1);
    vga_.reset_attribute_flip_flop();
    out(0x3C0, 0x20);
    return value;
}

void VideoBios::palette_function(Regs& r) {
    bool vga = vga_.is_vga();
    switch (r.al()) {
    case 0x00: // set one palette register
        if (r.bl() < 0x10)
            write_attribute(r.bl(), r.bh());
        break;
    case 0x01: write_attribute(0x11, r.bh()); break; // overscan
    case 0x02: { // all 16 palette registers and the overscan from ES:DX
        uint32_t at = (uint32_t(r.es) << 4) + r.dx;
        for (uint8_t i = 0; i < 17; ++i)
            write_attribute(i < 16 ? i : 0x11, memory_.read8(at + i));
        break;
    }
    case 0x03: { // blink (BL=1) or bright backgrounds (BL=0)
        uint8_t mode = vga ? read_attribute(0x10) : vga::reg_byte(vga_.registers().attr.mode);
        mode = uint8_t(r.bl() ? (mode | 0x08) : (mode & ~0x08));
        write_attribute(0x10, mode);
        break;
    }
    case 0x07:
        if (vga && r.bl() < 0x15)
            r.set_bh(read_attribute(r.bl()));
        break;
    case 0x08:
        if (vga)
            r.set_bh(read_attribute(0x11));
        break;
    case 0x10: // one DAC register
        if (vga) {
            out(0x3C8, r.bl());
            out(0x3C9, r.dh());
            out(0x3C9, r.ch());
            out(0x3C9, r.cl());
        }
        break;
    case 0x12: // a block of DAC registers from ES:DX
        if (vga) {
            uint32_t at = (uint32_t(r.es) << 4) + r.dx;
            out(0x3C8, r.bl());
            for (uint32_t i = 0; i < uint32_t(r.cx) * 3 && r.bx + i / 3 < 256; ++i)
                out(0x3C9, memory_.read8(at + i));
        }
        break;
    case 0x15: // read one DAC register
        if (vga) {
            out(0x3C7, r.bl());
            r.set_dh(in(0x3C9));
            r.set_ch(in(0x3C9));
            r.set_cl(in(0x3C9));
        }
        break;
    case 0x17: // read a block of DAC registers to ES:DX
        if (vga) {
            uint32_t at = (uint32_t(r.es) << 4) + r.dx;
            out(0x3C7, r.bl());
            for (uint32_t i = 0; i < uint32_t(r.cx) * 3 && r.bx + i / 3 < 256; ++i)
                memory_.write8(at + i, in(0x3C9));
        }
        break;
    default: break;
    }
}

} // namespace pc
