#pragma once

// Hold-and-modify coding of true-colour rows: a base palette for the picture, then for each
// pixel the nearest of a base colour or a change of one component of the pixel before it.

#include "tools/ilbm/picture.h"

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

// What a row of HAM values shows: the decoder's rule, for the encoder's own choices and tests.
void decode_ham_row(const std::uint8_t* codes, std::uint32_t width, const std::vector<Rgb>& palette,
                    HamMode mode, Rgb* out);

} // namespace tools::ilbm
