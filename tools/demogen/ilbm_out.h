#pragma once

// Turns a canvas into an IFF ILBM file with the viewer's own writer.

#include "tools/demogen/canvas.h"

#include <cstdint>
#include <vector>

namespace tools::demogen {

struct PictureFormat {
    int planes = 4;
    bool byterun1 = true;
    bool with_cmap = true;
    // One byte per pixel, non-zero where the picture is opaque; empty for no mask plane.
    std::vector<std::uint8_t> mask;
};

// The file's bytes. The palette is written with 2^planes entries (missing ones black), or left
// out entirely when with_cmap is off.
std::vector<std::uint8_t> encode_ilbm(const Canvas& canvas, const PictureFormat& format);

} // namespace tools::demogen
