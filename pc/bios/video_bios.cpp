#include "pc/bios/video_bios.h"

#include "pc/address.h"
#include "pc/memory.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

// Equipment word (40:10h): bits 4-5 give the initial video mode.
constexpr uint32_t kEquipment = bda::kBase + 0x10;

uint16_t equipment_video_bits(Adapter a) {
    switch (a) {
    case Adapter::Mda:
    case Adapter::Hercules: return 0x30; // 80x25 monochrome
    case Adapter::Cga: return 0x20;      // 80x25 colour
    default: return 0x00;                // EGA/VGA: the adapter has its own BIOS
    }
}

} // namespace

VideoBios::VideoBios(Vga& vga, Memory& memory, Adapter adapter)
    : vga_(vga), memory_(memory), adapter_(adapter) {}

void VideoBios::power_on() {
    memory_.write16(kEquipment, uint16_t((memory_.read16(kEquipment) & ~0x30) |
                                         equipment_video_bits(adapter_)));
    memory_.write16(bda::kCrtcPort, 0x3D4);
    // 40:87h: 256 KB on the card, cursor emulation on. 40:88h: switches for an enhanced
    // colour display. 40:89h (VGA): VGA active, 400 scan lines in text modes.
    memory_.write8(bda::kEgaMisc, 0x60);
    memory_.write8(bda::kEgaSwitches, vga_.is_vga() ? 0xF9 : 0x09);
    memory_.write8(bda::kVgaFlags, vga_.is_vga() ? 0x11 : 0x00);
    set_mode(0x03);
}

uint16_t VideoBios::crtc_port() {
    return memory_.read16(bda::kCrtcPort);
}

void VideoBios::out(uint16_t port, uint8_t value) {
    vga_.port_out(port, value);
}

void VideoBios::out_index(uint16_t port, uint8_t index, uint8_t value) {
    vga_.port_out(port, index);
    vga_.port_out(uint16_t(port + 1), value);
}

uint8_t VideoBios::in(uint16_t port) {
    return vga_.port_in(port);
}

void VideoBios::ega_information(Regs& r) {
    switch (adapter_) {
    case Adapter::VgaColour:
    case Adapter::VgaMono:
    case Adapter::EgaColour:
    case Adapter::EgaMono:
        r.set_bh(is_monochrome(adapter_) ? 1 : 0);
        r.set_bl(3); // 256 KB
        r.set_ch(0); // feature connector bits
        r.set_cl(memory_.read8(bda::kEgaSwitches) & 0x0F);
        break;
    default: break; // no EGA BIOS: BL stays 10h
    }
}

void VideoBios::display_combination(Regs& r) {
    uint8_t code = 0;
    switch (adapter_) {
    case Adapter::VgaColour: code = 0x08; break;
    case Adapter::VgaMono: code = 0x07; break;
    case Adapter::Mcga: code = 0x0C; break; // MCGA, analog colour display
    default: return;                        // only VGA-class BIOSes know this function
    }
    r.set_al(0x1A);
    r.bx = code;
}

void VideoBios::int10(Regs& r) {
    switch (r.ah()) {
    case 0x00: set_mode(r.al()); break;
    case 0x01: set_cursor_shape(r.ch(), r.cl()); break;
    case 0x02: set_cursor_position(r.bh(), r.dh(), r.dl()); break;
    case 0x03:
        r.dx = memory_.read16(bda::kCursorPos + (r.bh() & 7) * 2);
        r.cx = memory_.read16(bda::kCursorShape);
        break;
    case 0x05: select_page(r.al()); break;
    case 0x06: scroll(r, Scroll::Up); break;
    case 0x07: scroll(r, Scroll::Down); break;
    case 0x08: {
        uint16_t pos = memory_.read16(bda::kCursorPos + (r.bh() & 7) * 2);
        r.ax = memory_.read16(cell_address(r.bh(), uint8_t(pos >> 8), uint8_t(pos)));
        break;
    }
    case 0x09: write_chars(r, Cells::CharactersAndAttributes); break;
    case 0x0A: write_chars(r, Cells::CharactersOnly); break;
    case 0x0E: teletype(r.al()); break;
    case 0x0F:
        r.set_al(memory_.read8(bda::kVideoMode) |
                 (memory_.read8(bda::kEgaMisc) & 0x80)); // bit 7: memory was kept
        r.set_ah(uint8_t(memory_.read16(bda::kScreenColumns)));
        r.set_bh(memory_.read8(bda::kActivePage));
        break;
    case 0x10: palette_function(r); break;
    case 0x12:
        if (r.bl() == 0x10)
            ega_information(r);
        break;
    case 0x1A:
        if (r.al() == 0x00)
            display_combination(r);
        break;
    default: break;
    }
}

} // namespace pc
