#pragma once

// Whole pictures as chunky 8-bit indices with a palette, and their conversion from and to
// ILBM plane rows. Shared by the converters, their tests and the benchmarks.

#include "viewer/image/ilbm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools::ilbm {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct IndexedPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels; // width * height indices, row after row
    std::vector<Rgb> palette;         // at most 256 entries
    std::uint8_t x_aspect = 1;        // square pixels unless the source says otherwise
    std::uint8_t y_aspect = 1;
};

// Reads an ILBM of 1 to 8 planes picture row by picture row, as chunky indices.
class PictureReader {
public:
    // Reads the header; false with a message for the user when the file is not a picture of
    // 1 to 8 planes.
    bool start(io::InputStream& in, std::string& error);
    // The next picture row as width() indices (valid until the next call), or nullptr with a
    // message when the data is damaged or ends early.
    const std::uint8_t* next_row(std::string& error);

    std::uint32_t width() const { return descriptor_.width; }
    std::uint32_t height() const { return descriptor_.height; }
    const viewer::image::ImageDescriptor& descriptor() const { return descriptor_; }
    // 2^planes entries: the colour map, black for entries it lacks, or a grey ramp when the
    // file has none.
    const std::vector<Rgb>& palette() const { return palette_; }

private:
    io::InputStream* in_ = nullptr;
    viewer::image::ImageDescriptor descriptor_;
    std::vector<viewer::image::RowBuffer> rows_;
    std::vector<std::uint8_t> indices_;
    std::vector<Rgb> palette_;
    std::uint32_t next_y_ = 0;
};

// Reads a whole ILBM of 1 to 8 planes with PictureReader. The palette has 2^planes entries: the
// colour map, black for entries it lacks, or a grey ramp when the file has none. The mask plane is
// read and dropped. On failure returns false with a message for the user.
bool decode_picture(io::InputStream& in, IndexedPicture& picture, std::string& error);

// The fewest planes (at least 1) that hold `colours` palette entries.
unsigned planes_for(std::size_t colours);

// Writes the picture as an ILBM with ByteRun1 rows and the fewest planes for its palette. The
// colour map always has 2^planes entries (the palette, then black), a multiple of three bytes
// that every reader takes. Returns false when the picture cannot be stored as ILBM.
bool encode_picture(io::OutputStream& out, const IndexedPicture& picture, std::string& error);

// Plane rows <-> chunky indices for one picture row. `row_bytes` is the plane row length;
// `indices` has room for row_bytes * 8 entries (the padding pixels included).
void planes_to_indices(const std::uint8_t* const* plane_rows, unsigned planes,
                       std::uint32_t row_bytes, std::uint8_t* indices);
void indices_to_planes(const std::uint8_t* indices, unsigned planes, std::uint32_t row_bytes,
                       std::uint8_t* const* plane_rows);

} // namespace tools::ilbm
