#pragma once

// Pictures for sequence tests: each one different, so a shown frame names its picture.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace test {

struct FramePicture {
    uint16_t width = 320;
    uint16_t height = 200;
    uint8_t planes = 4;
    bool mask = false;
    int colour_entries = -1; // -1: 2 to the power of planes; 0: no CMAP chunk
    int seed = 0;            // which picture

    uint8_t index(int x, int y) const;
    // Colour table entry i (8-bit components).
    std::array<uint8_t, 3> colour(int i) const;
};

// Writes it as an ILBM file (ByteRun1) with the viewer's writer.
void write_frame_picture(const FramePicture& picture, const std::filesystem::path& file);

// The four plane images a loaded frame of it holds: plane rows of whole words, planes it
// lacks blank.
std::vector<uint8_t> frame_planes(const FramePicture& picture);

} // namespace test
