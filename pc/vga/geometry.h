#pragma once

#include "pc/vga/registers.h"

#include <cstdint>

namespace pc::vga {

// What the CRTC, sequencer and attribute controller make of the picture: its size at the
// mode's own resolution and where in the planes each row comes from.
struct DisplayGeometry {
    bool text = true;
    int width = 0;        // pixels
    int height = 0;       // pixel rows (scan lines, without double scanning)
    int columns = 0;      // character clocks per row: text cells or bytes
    int cell_width = 8;   // text: 8 or 9 dots
    int char_height = 16; // text: scan lines per character row
    int text_rows = 0;
    int row_repeat = 1;    // graphics: scan lines per row of memory (max scan line + 1)
    uint32_t start = 0;    // CRTC start address (character clock units)
    uint32_t pitch = 0;    // CRTC address units from one row to the next
    int address_shift = 0; // plane address = CRTC address << shift (word/doubleword modes)
    int pan = 0;           // pixels the picture moves left
    int preset_row = 0;    // text: scan lines the first row is scrolled up
};

// Sizes beyond these are nonsense register values; the picture is cut to them.
constexpr int kMaxWidth = 2048;
constexpr int kMaxHeight = 1024;

DisplayGeometry display_geometry(const VgaRegisters& regs, bool vga);

} // namespace pc::vga
