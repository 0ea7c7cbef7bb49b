#pragma once

// Whole pictures as chunky 8-bit indices with a palette or as RGB(A), and their conversion from
// and to ILBM plane rows. Shared by the converters, their tests and the benchmarks.

#include "io/stream.h"

#include <array>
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

enum class PixelFormat { indexed, rgb, rgba };

// A text chunk (NAME, AUTH, ANNO, "(c) " or TEXT) with its trailing NULs dropped.
struct TextChunk {
    std::array<char, 4> id{};
    std::string text;
    friend bool operator==(const TextChunk&, const TextChunk&) = default;
};

// Any picture the converters exchange: indices with a palette, or RGB or RGBA bytes.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat format = PixelFormat::indexed;
    std::vector<std::uint8_t> pixels; // width * height * (1, 3 or 4) bytes, row after row
    std::vector<Rgb> palette;         // indexed: at most 256 entries
    std::vector<std::uint8_t> alpha;  // indexed: the opacity of each palette entry, or empty
    std::vector<TextChunk> texts;
    std::uint8_t x_aspect = 1;
    std::uint8_t y_aspect = 1;
};

// The indexed picture as a Picture of its own kind, for the writers that take any form.
Picture as_picture(const IndexedPicture& picture);

constexpr unsigned channels_of(PixelFormat f) {
    return f == PixelFormat::indexed ? 1u : f == PixelFormat::rgb ? 3u : 4u;
}

// Reads a whole ILBM or PBM whose pixels are colour-map indices of at most 8 planes (the mask
// plane, if any, is read and dropped). The palette has 2^planes entries. On failure returns
// false with a message for the user.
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

// A palette as lookup tables for planes_to_rgb: each colour as r | g << 8 | b << 16, and for
// pictures of up to 4 planes each pair of pixels (index low | high << 4) as 6 bytes.
struct RgbTables {
    std::array<std::uint32_t, 256> colours{};
    std::array<std::uint64_t, 256> pairs{};
    void set(const std::vector<Rgb>& palette);
};

// Plane rows straight to width * 3 RGB bytes, without chunky indices in between.
void planes_to_rgb(const std::uint8_t* const* plane_rows, unsigned planes, std::uint32_t width,
                   const RgbTables& tables, std::uint8_t* out);

} // namespace tools::ilbm
