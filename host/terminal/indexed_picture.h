#pragma once

#include "pc/display.h"

#include <cstdint>
#include <vector>

namespace host::terminal {

// A picture as numbers into its own list of colours, numbered in order of first use. The
// PC's modes have 16 colours, so a byte a pixel holds them with room to spare.
struct IndexedPicture {
    static constexpr int kMaxColours = 256;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<pc::Rgb> colours;
};

// Numbers the frame's colours. False (with `out` holding the first kMaxColours and every
// other pixel given the nearest of them) when the frame has more colours than that.
// Pre: frame.rgba holds width × height pixels.
bool index_picture(const pc::PixelFrame& frame, IndexedPicture& out);

} // namespace host::terminal
