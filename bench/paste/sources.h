#pragma once

// The four 640 x 480 sources of the paste benchmarks: the picture benchmark's rings, bands
// and noise at four sizes of their own, so that no two sources are alike.

#include "bench/image/bench_picture.h"
#include "io/memory_stream.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bench_paste {

inline std::vector<std::uint8_t> make_source(int k) {
    const tools::ilbm::IndexedPicture wide = bench_image::make_bench_picture(4, 640 + 97 * k, 480);
    tools::ilbm::IndexedPicture p;
    p.width = 640;
    p.height = 480;
    p.palette = wide.palette;
    for (std::uint32_t y = 0; y < 480; ++y)
        for (std::uint32_t x = 0; x < 640; ++x)
            p.pixels.push_back(wide.pixels[std::size_t{y} * wide.width + x + 97u * k]);
    io::MemoryOutputStream out;
    std::string error;
    tools::ilbm::encode_picture(out, p, error);
    return out.bytes();
}

// Where the four go: scale 2 makes each 320 pixels wide.
inline constexpr std::array<std::int16_t, 4> kX{0, 320, 80, 240};
inline constexpr std::array<std::int16_t, 4> kY{0, 50, 100, 150};

} // namespace bench_paste
