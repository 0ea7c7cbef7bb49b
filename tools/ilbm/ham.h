#pragma once

// Hold-and-modify coding of true-colour rows: a base palette for the picture, then for each
// pixel the nearest of a base colour or a change of one component of the pixel before it.

#include "tools/ilbm/picture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tools::ilbm {

enum class HamMode { ham6, ham8 };

// The base palette (16 colours for HAM6, 64 for HAM8) for the RGBA pixels given (4 bytes each,
// alpha ignored): the most used colours at the mode's precision. HAM6 colours are 4-bit
// components widened as the display shows them.
std::vector<Rgb> choose_ham_palette(const std::uint8_t* rgba, std::size_t pixels, HamMode mode);

// Codes one row of RGBA pixels as HAM values (control bits above 4 or 6 data bits). The first
// pixel is always a base colour, so the row looks the same to readers that start a row from
// black and to those that start from colour 0.
void encode_ham_row(const std::uint8_t* rgba, std::uint32_t width, const std::vector<Rgb>& palette,
                    HamMode mode, std::uint8_t* codes);

// What HAM values show, as one table lookup per pixel: each value keeps some bits of the colour
// before and adds its own (a base colour keeps none).
class HamTable {
public:
    HamTable(const std::vector<Rgb>& palette, HamMode mode);
    // Decodes a row of HAM values into `out`, `channels` (3 or 4, alpha 255) bytes a pixel,
    // starting from colour 0 as the display does at each row's left.
    void decode_row(const std::uint8_t* codes, std::uint32_t width, std::uint8_t* out,
                    unsigned channels) const;

private:
    std::uint32_t start_ = 0; // colours as r | g << 8 | b << 16
    std::array<std::uint32_t, 256> keep_{};
    std::array<std::uint32_t, 256> add_{};
};

} // namespace tools::ilbm
