#pragma once

#include <array>
#include <cstdint>

namespace pc::bios {

// Which default colours the DAC gets (VGA): the EGA's 64 colours rgbRGB, or the CGA's
// RGBI (bit 4 intensity, colour 6 brown) in 200-line modes.
enum class DacTable { RgbRgb, Rgbi };

// A video mode as the BIOS sets it: the geometry it notes in the BIOS data area and the
// values it loads into the card's registers.
struct ModeParams {
    uint8_t mode;
    bool text;
    uint8_t columns;
    uint8_t rows;
    uint8_t char_height;
    uint16_t regen_length;
    uint8_t misc;
    std::array<uint8_t, 4> seq;   // SR1-SR4
    std::array<uint8_t, 20> attr; // 00h-13h (colour select 14h is 0)
    std::array<uint8_t, 9> gfx;   // 00h-08h
    DacTable dac;
    std::array<uint8_t, 25> crtc; // 00h-18h, last so that a table row reads across
};

// The parameters of `mode` (bit 7 clear) on the VGA or the EGA, or null when that card
// has no such mode.
const ModeParams* find_mode(uint8_t mode, bool vga);

} // namespace pc::bios
