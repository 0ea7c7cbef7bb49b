#pragma once

// Block letters of our own (a 5 x 7 grid per character) for the product name and captions.

#include "tools/demogen/canvas.h"

#include <functional>
#include <string_view>

namespace tools::demogen {

inline constexpr int glyph_columns = 5;
inline constexpr int glyph_rows = 7;

// True when cell (column, row) of the character is set; unknown characters are blank.
bool glyph_cell(char c, int column, int row);

// Width in pixels of `text` drawn with blocks `block_width` wide and one blank column between
// characters.
int text_width(std::string_view text, int block_width);

// Calls `paint(x, y, u, v)` for every pixel of every set block, u and v being the position
// within the whole text's height and width in [0, 1) (for gradient fills).
void draw_text(std::string_view text, int x, int y, int block_width, int block_height,
               const std::function<void(int, int, double, double)>& paint);

// Solid text with a drop shadow `shadow` pixels to the right and below.
void draw_text_shadowed(Canvas& canvas, std::string_view text, int x, int y, int block_width,
                        int block_height, std::uint8_t index, std::uint8_t shadow_index,
                        int shadow);

} // namespace tools::demogen
