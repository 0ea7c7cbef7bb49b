// From a colour number to what the monitor shows: palette registers, colour select and
// the DAC on the VGA; on the EGA the palette value drives the monitor's lines directly.
#include "pc/vga/render.h"

namespace pc::vga {

namespace {

constexpr uint8_t kLevel2 = 0xAA; // primary line
constexpr uint8_t kLevel1 = 0x55; // secondary line or intensity

// EGA 350-line monitors read six lines: bits 0-2 primary blue, green, red, bits 3-5
// secondary. In 200-line modes they read RGBI (bit 4 intensity) like a CGA monitor,
// and show colour 6 as brown.
Rgb ega_colour(uint8_t value, bool rgb_rgb) {
    auto line = [&](int primary, int secondary) {
        return uint8_t(((value >> primary) & 1 ? kLevel2 : 0) +
                       ((value >> secondary) & 1 ? kLevel1 : 0));
    };
    if (rgb_rgb)
        return {line(2, 5), line(1, 4), line(0, 3)};
    Rgb c{line(2, 4), line(1, 4), line(0, 4)};
    if ((value & 0x17) == 0x06)
        c.g = kLevel1;
    return c;
}

Rgb dac_colour(const Dac& dac, uint8_t index) {
    const DacColour& c = dac.colours[index & dac.pel_mask];
    return {widen6(c.r), widen6(c.g), widen6(c.b)};
}

} // namespace

std::array<Rgb, 16> attribute_colours(const VgaRegisters& regs, bool vga) {
    std::array<Rgb, 16> out{};
    const Attribute& a = regs.attr;
    for (int n = 0; n < 16; ++n) {
        uint8_t value = a.palette[n];
        if (!vga) {
            out[n] = ega_colour(value, regs.misc.vsync_negative);
            continue;
        }
        uint8_t index = a.mode.p54_select ? uint8_t((value & 0x0F) | (a.colour_select & 3) << 4)
                                          : uint8_t(value & 0x3F);
        index = uint8_t(index | (a.colour_select & 0x0C) << 4);
        out[n] = dac_colour(regs.dac, index);
    }
    return out;
}

Rgb overscan_colour(const VgaRegisters& regs, bool vga) {
    if (!vga)
        return ega_colour(regs.attr.overscan, regs.misc.vsync_negative);
    return dac_colour(regs.dac, regs.attr.overscan);
}

} // namespace pc::vga
