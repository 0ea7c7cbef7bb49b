#pragma once

// Source pictures for the paste tests, made with our writer from a pixel function, the
// compositor run over memory, and what a written picture holds.

#include "viewer/image/ilbm.h"
#include "viewer/paste/paste.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace paste_test {

using Bytes = std::vector<std::uint8_t>;

struct Source {
    std::uint16_t width = 16;
    std::uint16_t height = 1;
    std::uint8_t planes = 4;
    std::uint8_t masking = 0;
    std::uint8_t compression = 1;
    std::uint8_t x_aspect = 10;
    std::uint8_t y_aspect = 11;
    // Colour triples; none: no CMAP chunk.
    std::optional<Bytes> cmap = Bytes{};
    // Pixel values, asked for every bit of each plane row (x up to the row's padded end, so
    // a function may set the pad bits).
    std::function<unsigned(int x, int y)> pixel = [](int, int) { return 0u; };
    // When given, the plane rows themselves, in BODY order (pixel is then not asked).
    std::vector<Bytes> plane_rows;
    std::uint8_t mask_byte = 0xFF; // every byte of a mask row
};

Bytes make_source(const Source& source);

// 16 colours that stay apart in every peer's decoding: entry i is {i*16+3, 255-i*16, i*9+40}.
Bytes distinct_palette(int shift = 0);

// A written picture as our reader sees it.
struct Picture {
    viewer::image::ImageDescriptor header;
    Bytes cmap;
    std::vector<std::uint8_t> pixels; // width x height colour indices
    bool read_ok = false;
    unsigned at(int x, int y) const { return pixels[std::size_t(y) * header.width + x]; }
};
Picture read_picture(const Bytes& file);

struct Paste {
    std::uint16_t width = 320, height = 200;
    std::int16_t scale = 1;
    std::array<std::int16_t, 4> x{}, y{};
};
// Runs paste_compose over memory streams; nullopt when it returned -1.
std::optional<Bytes> compose(const std::vector<Bytes>& sources, const Paste& paste);

// The output rows as the README gives them, computed plainly from the sources' pixel values.
std::vector<std::uint8_t> expected_pixels(const std::vector<Source>& sources, const Paste& paste);

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file_bytes(const std::filesystem::path& path);

// Colour indices of an RGB decoding, by the palette; -1 for a colour not in it.
std::vector<int> indices_of(const std::vector<std::uint8_t>& rgb, const Bytes& palette);
// RGB bytes of a picture decoded by ffmpeg (rgb24), empty when it failed.
std::vector<std::uint8_t> decode_with_ffmpeg(const std::filesystem::path& file);

} // namespace paste_test
