#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

// An RGB picture, row by row.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A 16-colour test picture with a pattern that shows any offset, and a palette whose
// entries stay distinct at 6 bits.
struct TestPicture {
    int width, height;
    bool with_cmap = true;
    std::array<Rgb, 16> palette;
    uint8_t index(int x, int y) const;
};
TestPicture make_test_picture(int width, int height);

// Writes it as an ILBM file (ByteRun1) with our writer.
void write_ilbm(const TestPicture& picture, const std::filesystem::path& file);

// Decodes an ILBM file with netpbm's ilbmtoppm.
RgbImage decode_with_ilbmtoppm(const std::filesystem::path& file);
RgbImage read_png(const std::filesystem::path& file);

// The colour a 6-bit DAC shows for an 8-bit component of a picture's palette.
inline uint8_t through_dac(uint8_t c) {
    uint8_t v = c >> 2;
    return uint8_t((v << 2) | (v >> 4));
}

} // namespace test
