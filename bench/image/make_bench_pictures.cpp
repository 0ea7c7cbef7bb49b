// Writes the benchmark pictures for bench/image/peers.sh: DIR/big4.ppm, DIR/big4.png and the
// same for 8 planes (big8.*), and the true-colour DIR/photo.ppm and DIR/photo.png.

#include "bench/image/bench_picture.h"
#include "tools/ilbm/png_io.h"

#include <cstdio>
#include <string>
#include <vector>

// Makes each benchmark picture once in memory and writes the same pixels twice, as binary PPM and
// as PNG. The two indexed pictures are expanded through their palette for the PPM, while the PNG
// writer is handed the picture itself; the photo is RGB from the start. DIRECTORY must already
// exist, since fopen creates no folders. A file that cannot be opened ends the run with status 1,
// and pictures finished before that stay on disk.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    for (unsigned planes : {4u, 8u}) {
        const tools::ilbm::IndexedPicture p = bench_image::make_bench_picture(planes);
        const std::string base = dir + "/big" + std::to_string(planes);
        std::FILE* ppm = std::fopen((base + ".ppm").c_str(), "wb");
        if (ppm == nullptr) {
            std::perror(base.c_str());
            return 1;
        }
        std::fprintf(ppm, "P6\n%u %u\n255\n", p.width, p.height);
        std::vector<std::uint8_t> line(std::size_t{p.width} * 3);
        for (std::uint32_t y = 0; y < p.height; ++y) {
            for (std::uint32_t x = 0; x < p.width; ++x) {
                // A pixel's index is below 2 to the number of planes and the palette has that many
                // entries, so the lookup stays in range.
                const tools::ilbm::Rgb c = p.palette[p.pixels[std::size_t{y} * p.width + x]];
                line[3 * x] = c.r;
                line[3 * x + 1] = c.g;
                line[3 * x + 2] = c.b;
            }
            std::fwrite(line.data(), 1, line.size(), ppm);
        }
        std::fclose(ppm);
        std::FILE* png = std::fopen((base + ".png").c_str(), "wb");
        std::string error;
        // The null test must come first, so that write_png is not called with a stream that failed
        // to open.
        if (png == nullptr || !tools::ilbm::write_png(png, p, error)) {
            std::fprintf(stderr, "%s.png: %s\n", base.c_str(), error.c_str());
            return 1;
        }
        std::fclose(png);
    }
    tools::ilbm::Picture photo;
    photo.width = 4000;
    photo.height = 3000;
    photo.format = tools::ilbm::PixelFormat::rgb;
    photo.pixels = bench_image::make_bench_photo(photo.width, photo.height);
    const std::string base = dir + "/photo";
    std::FILE* ppm = std::fopen((base + ".ppm").c_str(), "wb");
    std::FILE* png = std::fopen((base + ".png").c_str(), "wb");
    std::string error;
    if (ppm == nullptr || png == nullptr || !tools::ilbm::write_png(png, photo, error)) {
        std::fprintf(stderr, "%s: %s\n", base.c_str(), error.c_str());
        return 1;
    }
    std::fprintf(ppm, "P6\n%u %u\n255\n", photo.width, photo.height);
    // Three bytes a pixel without row padding is exactly the PPM body, so the vector goes out
    // whole: 4000 x 3000 x 3 = 36,000,000 bytes.
    std::fwrite(photo.pixels.data(), 1, photo.pixels.size(), ppm);
    std::fclose(ppm);
    std::fclose(png);
    return 0;
}
