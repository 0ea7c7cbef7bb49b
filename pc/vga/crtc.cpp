// CRTC (3D4h/3B4h index, 3D5h/3B5h data): timing, start address, offset, preset row
// scan, cursor. Bit 7 of register 11h write-protects registers 00h-07h.
#include "pc/vga/vga.h"

namespace pc {

uint8_t Vga::crtc(uint8_t index) const {
    return index < vga::crtc::kCount ? regs_.crtc.regs[index] : 0xFF;
}

uint8_t Vga::crtc_read() const {
    return crtc(regs_.crtc.index);
}

void Vga::set_crtc(uint8_t index, uint8_t value) {
    if (index >= vga::crtc::kCount)
        return;
    auto& r = regs_.crtc.regs;
    auto retrace_end = vga::reg_from<vga::CrtcRetraceEnd>(r[vga::crtc::kRetraceEnd]);
    if (retrace_end.protect && index <= 0x07) {
        // Only the line compare bit of the overflow register stays writable.
        if (index != vga::crtc::kOverflow)
            return;
        value = uint8_t((r[index] & ~0x10) | (value & 0x10));
    }
    if (r[index] == value)
        return;
    r[index] = value;
    display_changed();
}

} // namespace pc
