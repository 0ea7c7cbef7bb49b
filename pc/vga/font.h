#pragma once

#include <array>
#include <cstdint>

// The code page 437 fonts the video BIOS loads into plane 2, generated at build time
// from unifont (tools/font). Each glyph is one byte per scan line, leftmost pixel in bit 7.
namespace pc::font {

extern const std::array<uint8_t, 256 * 16> kCp437_8x16; // VGA text cells
extern const std::array<uint8_t, 256 * 14> kCp437_8x14; // EGA text cells

} // namespace pc::font
