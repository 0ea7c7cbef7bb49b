#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The 16 standard PC colours by colour number: what the default palette shows on a colour
// EGA or VGA in its 16-colour modes (colour 6 is brown).
inline constexpr std::array<Rgb, 16> kStandardColours{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

struct TextCell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    friend constexpr bool operator==(TextCell, TextCell) = default;
};

// What a text mode shows, cell by cell: the form the terminal front-end and the screen
// dumps work from.
struct TextFrame {
    static constexpr int kRows = 25;
    static constexpr int kColumns = 80;
    std::array<TextCell, kRows * kColumns> cells{};
    int cursor_row = 0;
    int cursor_column = 0;
    bool cursor_visible = true;
    // The colour each of the 16 attribute colour numbers shows (palette and DAC applied).
    std::array<Rgb, 16> palette{};

    TextCell& at(int row, int column) { return cells[row * kColumns + column]; }
    const TextCell& at(int row, int column) const { return cells[row * kColumns + column]; }
};

// What the display shows as pixels, at the mode's own resolution.
// Pixels are R, G, B, A bytes, row by row.
struct PixelFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

} // namespace pc
