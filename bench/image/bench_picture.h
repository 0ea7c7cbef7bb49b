#pragma once

// The benchmark picture: 4000 x 3000, made of overlapping rings and bands with a sprinkle of
// noise, so that ByteRun1 meets long runs, short runs and literals as in a drawn picture.

#include "tools/ilbm/picture.h"

#include <cstdint>
#include <vector>

namespace bench_image {

inline tools::ilbm::IndexedPicture make_bench_picture(unsigned planes, std::uint32_t width = 4000,
                                                      std::uint32_t height = 3000) {
    tools::ilbm::IndexedPicture p;
    p.width = width;
    p.height = height;
    const unsigned colours = 1u << planes;
    for (unsigned i = 0; i < colours; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(i * 255 / (colours - 1)),
                             static_cast<std::uint8_t>((i * 97) & 0xFF),
                             static_cast<std::uint8_t>(255 - i * 255 / (colours - 1))});
    }
    p.pixels.resize(std::size_t{width} * height);
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::int64_t dx = static_cast<std::int64_t>(x) - width / 3;
            const std::int64_t dy = static_cast<std::int64_t>(y) - height / 2;
            const std::uint64_t ring = static_cast<std::uint64_t>(dx * dx + dy * dy) / 150000;
            const std::uint32_t band = (x / 250 + y / 190) % 5;
            std::uint32_t index = static_cast<std::uint32_t>(ring + band) % colours;
            noise = noise * 1664525u + 1013904223u;
            if ((noise >> 22) < 1) { // about 0.1% of the pixels
                index = (noise >> 8) % colours;
            }
            p.pixels[std::size_t{y} * width + x] = static_cast<std::uint8_t>(index);
        }
    }
    return p;
}

// The true-colour benchmark picture for HAM and deep files: 4000 x 3000 of smooth gradients
// with soft rings and a little noise, as a scanned photograph. RGB, 3 bytes a pixel.
inline std::vector<std::uint8_t> make_bench_photo(std::uint32_t width = 4000,
                                                  std::uint32_t height = 3000) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{width} * height * 3);
    std::uint32_t noise = 777;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::int64_t dx = static_cast<std::int64_t>(x) - width / 2;
            const std::int64_t dy = static_cast<std::int64_t>(y) - height / 3;
            const auto ring = static_cast<std::uint32_t>((dx * dx + dy * dy) / 4000 % 256);
            noise = noise * 1664525u + 1013904223u;
            const std::uint32_t n = (noise >> 29);
            rgb.push_back(static_cast<std::uint8_t>((x * 255 / width + n) & 0xFF));
            rgb.push_back(static_cast<std::uint8_t>((y * 255 / height + ring / 4) & 0xFF));
            rgb.push_back(static_cast<std::uint8_t>(ring));
        }
    }
    return rgb;
}

} // namespace bench_image
