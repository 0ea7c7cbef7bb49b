/*
 * Routes the card's I/O ports to its register blocks and tracks which plane addresses the display
 * reads. The CRTC and status ports are matched first, as their base moves with the colour bit of
 * the miscellaneous output register; the fixed ports follow in a switch. display_changed advances
 * the generation count and recomputes the displayed range, against which shows and shows_range
 * test memory addresses.
 */
#include "pc/vga/vga.h"

#include "pc/clock.h"

namespace pc {

Vga::Vga(VgaPersonality personality, Clock& clock) : personality_(personality), clock_(clock) {
    // Until the BIOS sets a mode the card answers at the colour addresses.
    regs_.misc = vga::reg_from<vga::MiscOutput>(is_vga() ? 0x67 : 0xA7);
    // Must follow the register setup, because the displayed range is worked out from the
    // registers.
    display_changed();
}

uint8_t Vga::port_in(uint16_t port) {
    uint16_t crtc_base = regs_.misc.colour_io ? 0x3D4 : 0x3B4;
    if (port == crtc_base)
        return regs_.crtc.index;
    if (port == crtc_base + 1)
        return crtc_read();
    if (port == crtc_base + 6)
        return input_status();
    switch (port) {
    case 0x3C0: return uint8_t(regs_.attr.index | (regs_.attr.palette_source ? 0x20 : 0));
    case 0x3C1: return attr_read();
    case 0x3C2: return input_status_0();
    case 0x3C4: return regs_.seq.index;
    case 0x3C5: return seq_read();
    case 0x3C6:
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: return dac_port_in(port);
    case 0x3CA: return is_vga() ? regs_.feature_control : 0xFF;
    case 0x3CC: return is_vga() ? vga::reg_byte(regs_.misc) : 0xFF;
    case 0x3CE: return regs_.gfx.index;
    case 0x3CF: return gfx_read();
    default: return 0xFF;
    }
}

void Vga::port_out(uint16_t port, uint8_t value) {
    uint16_t crtc_base = regs_.misc.colour_io ? 0x3D4 : 0x3B4;
    if (port == crtc_base) {
        regs_.crtc.index = value;
        return;
    }
    if (port == crtc_base + 1) {
        set_crtc(regs_.crtc.index, value);
        return;
    }
    // The address that reads as input status writes feature control, which a VGA reads back at
    // 3CAh.
    if (port == crtc_base + 6) {
        regs_.feature_control = value;
        return;
    }
    switch (port) {
    case 0x3C0: attr_write(value); break;
    case 0x3C2:
        regs_.misc = vga::reg_from<vga::MiscOutput>(value);
        display_changed();
        break;
    case 0x3C4: regs_.seq.index = value; break;
    case 0x3C5: seq_write(value); break;
    case 0x3C6:
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: dac_port_out(port, value); break;
    case 0x3CE: regs_.gfx.index = value; break;
    case 0x3CF: gfx_write(value); break;
    default: break;
    }
}

void Vga::display_changed() {
    ++generation_;
    vga::DisplayGeometry g = geometry();
    shown_begin_ = (g.start << g.address_shift) & (kPlaneSize - 1);
    // The renderer reads one character clock more than a row for pel panning.
    uint64_t rows = g.text ? uint64_t(g.text_rows) + 1 : uint64_t(g.height);
    // The last row counts only its columns plus one, not a full pitch. With 25 text rows, 80
    // columns, a pitch of 80 and a shift of 1 this is (25 * 80 + 81) << 1 = 4162.
    uint64_t length = ((rows - 1) * g.pitch + uint64_t(g.columns) + 1) << g.address_shift;
    shown_length_ = length >= kPlaneSize ? kPlaneSize : uint32_t(length);
}

bool Vga::shows(uint32_t plane_address, int plane) const {
    // In text mode plane 2 holds the font: any change to it may show.
    if (text_mode() && plane >= 2)
        return true;
    // The masked difference handles a range that wraps: with a start of 0xFFF0 and a length of
    // 0x20, address 0x0005 is 0x15 in and shows.
    return ((plane_address - shown_begin_) & (kPlaneSize - 1)) < shown_length_;
}

bool Vga::shows_range(uint32_t plane_address, uint32_t length, int plane) const {
    // Needed before the font test, which would otherwise report a change for an empty write.
    if (length == 0)
        return false;
    if (text_mode() && plane >= 2)
        return true;
    // Two ranges on the 64 KB ring meet when either starts inside the other.
    return ((plane_address - shown_begin_) & (kPlaneSize - 1)) < shown_length_ ||
           ((shown_begin_ - plane_address) & (kPlaneSize - 1)) < length;
}

} // namespace pc
