// Palette registers through the BIOS, DAC colours on the registers.
#include "pc/pc.h"
#include "pc/vga/registers.h"
#include "viewer/display/video.h"

namespace viewer {

void set_palette_register(pc::Pc& pc, int16_t reg, int16_t value) {
    pc::Regs r;
    // AH 0x10 with AL 0 is the BIOS call that loads one palette register: number in BL, value in
    // BH.
    r.ax = 0x1000;
    r.set_bl(uint8_t(reg));
    r.set_bh(uint8_t(value));
    pc.int10(r);
}

void set_dac_color(pc::Pc& pc, int16_t index, int16_t red, int16_t green, int16_t blue) {
    // The DAC takes one index and then three colour bytes; an interrupt handler using it in
    // between would break the sequence.
    pc::InterruptsOff off(pc);
    namespace port = pc::vga::port;
    pc.out8(port::kDacWriteIndex, static_cast<uint8_t>(index));
    pc.out8(port::kDacData, static_cast<uint8_t>(red));
    pc.out8(port::kDacData, static_cast<uint8_t>(green));
    pc.out8(port::kDacData, static_cast<uint8_t>(blue));
}

} // namespace viewer
