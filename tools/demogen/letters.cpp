/*
 * Draws text from a built-in font of block letters, each 5 cells wide and 7 high. draw_text asks
 * glyph_cell about every cell of every character and enlarges a set cell to a block of pixels,
 * which it hands one by one to the caller's paint function. It touches no canvas itself, so the
 * caller decides on colour and clipping. draw_text_shadowed is the plain use of it, with two
 * passes in fixed colours.
 */
#include "tools/demogen/letters.h"

#include <array>
#include <cstring>

namespace tools::demogen {
namespace {

// A character and its picture, top row first, where '#' is a set cell. Every row string must have
// as many characters as there are columns, since glyph_cell indexes it without a check.
struct Glyph {
    char c;
    std::array<const char*, glyph_rows> rows;
};

// clang-format off
constexpr Glyph glyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
};
// clang-format on

} // namespace

// Searches the table from the start. Column and row must lie within the glyph.
bool glyph_cell(char c, int column, int row) {
    for (const Glyph& glyph : glyphs) {
        if (glyph.c == c) {
            return glyph.rows[row][column] == '#';
        }
    }
    // Characters without a glyph, such as a space or a lower-case letter, have no set cells but
    // still take up a full letter's width in draw_text.
    return false;
}

int text_width(std::string_view text, int block_width) {
    if (text.empty()) {
        return 0;
    }
    // Each letter takes one blank column after it, and the last one's is taken off again: two
    // letters in blocks 2 pixels wide give 2 * 6 * 2 - 2 = 22. Without the early return, empty
    // text would come out negative.
    return static_cast<int>(text.size()) * (glyph_columns + 1) * block_width - block_width;
}

// Paint gets the pixel position, then how far down and how far across the text it lies, both from
// 0 to just under 1. A caller can run a colour gradient over the whole text with them.
void draw_text(std::string_view text, int x, int y, int block_width, int block_height,
               const std::function<void(int, int, double, double)>& paint) {
    // Held as double so that the divisions below keep their fractions. Empty text gives 0 here,
    // but then the loop never reaches the division.
    const double total_width = text_width(text, block_width);
    const double total_height = glyph_rows * block_height;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Uses the same letter spacing as text_width; the two must change together, or the
        // fraction across would no longer fit the text.
        const int left = x + static_cast<int>(i) * (glyph_columns + 1) * block_width;
        for (int row = 0; row < glyph_rows; ++row) {
            for (int column = 0; column < glyph_columns; ++column) {
                if (!glyph_cell(text[i], column, row)) {
                    continue;
                }
                for (int dy = 0; dy < block_height; ++dy) {
                    for (int dx = 0; dx < block_width; ++dx) {
                        const int px = left + column * block_width + dx;
                        const int py = y + row * block_height + dy;
                        // Positions may lie outside the picture, so paint has to cope with that.
                        paint(px, py, (py - y) / total_height, (px - x) / total_width);
                    }
                }
            }
        }
    }
}

void draw_text_shadowed(Canvas& canvas, std::string_view text, int x, int y, int block_width,
                        int block_height, std::uint8_t index, std::uint8_t shadow_index,
                        int shadow) {
    // The shadow goes first so that the letters cover it where the two overlap. It is shifted by
    // the same number of pixels right and down, whatever the pixel shape, and Canvas::set drops
    // what falls over the edge.
    draw_text(text, x + shadow, y + shadow, block_width, block_height,
              [&](int px, int py, double, double) { canvas.set(px, py, shadow_index); });
    draw_text(text, x, y, block_width, block_height,
              [&](int px, int py, double, double) { canvas.set(px, py, index); });
}

} // namespace tools::demogen
