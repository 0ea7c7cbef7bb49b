#pragma once

#include "pc/display.h"
#include "pc/vga/geometry.h"
#include "pc/vga/registers.h"

#include <array>
#include <cstdint>

// The display side of the card: colours and the picture, as free functions over the
// registers and planes.
namespace pc::vga {

using Planes = std::array<std::array<uint8_t, 0x10000>, 4>;
// Packed RGBA as it lies in a PixelFrame (R in the lowest byte).
using Rgba = uint32_t;

// A 6-bit DAC intensity widened to 8 bits by repeating its top bits.
constexpr uint8_t widen6(uint8_t v) {
    v &= 0x3F;
    return uint8_t(v << 2 | v >> 4);
}
constexpr Rgba pack_rgba(Rgb c) {
    return Rgba(c.r) | Rgba(c.g) << 8 | Rgba(c.b) << 16 | 0xFF000000u;
}

// The colour each attribute colour number 0-15 shows.
std::array<Rgb, 16> attribute_colours(const VgaRegisters& regs, bool vga);
// What the display shows while the palette is cut off (palette address source clear).
Rgb overscan_colour(const VgaRegisters& regs, bool vga);

void render_text(const VgaRegisters& regs, const Planes& planes, const DisplayGeometry& g,
                 const std::array<Rgba, 16>& colours, PixelFrame& frame);
void render_planar(const VgaRegisters& regs, const Planes& planes, const DisplayGeometry& g,
                   const std::array<Rgba, 16>& colours, PixelFrame& frame);

} // namespace pc::vga
