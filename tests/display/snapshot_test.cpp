/*
 * Checks the PNG writer by a round trip: a rendered frame goes to a temporary file, libpng reads
 * it back, and size and pixels are compared with the frame. A last test makes the writer fail,
 * once through the path and once through an empty frame.
 */
#include "fixture.h"
#include "host/snapshot/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using display_test::Fixture;

namespace {

// Reads a PNG back through libpng as 8-bit RGB rows.
bool read_png(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    // libpng wants the structure zeroed and the version filled in before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be set before the size is taken, since PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows. On failure width and height keep the caller's
    // values.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return false;
    width = int(image.width);
    height = int(image.height);
    return true;
}

std::string temp_path(const char* name) {
    // The process id keeps test runs going on at the same time from sharing a file.
    return (std::filesystem::temp_directory_path() /
            (std::string("vorlinde_") + std::to_string(getpid()) + "_" + name))
        .string();
}

} // namespace

TEST(Snapshot, PngHoldsTheRenderedPictureWithDacValuesWidened) {
    Fixture f;
    viewer::set_video_mode(f.pc(), f.state, 18, 640, 480);
    // Colour 1 in the first byte of each row; DAC entry 1 with 6-bit values 1, 32, 63.
    for (uint32_t y = 0; y < 480; ++y)
        f.vga().plane(0)[y * 80] = 0xFF;
    // Three different values would show up swapped channels.
    viewer::set_dac_color(f.pc(), 1, 1, 32, 63);
    pc::PixelFrame frame;
    f.vga().render(frame);
    std::string path = temp_path("shot.png"), error;
    ASSERT_TRUE(host::write_png(frame, path, error)) << error;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png(path, width, height, rgb));
    std::filesystem::remove(path);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The first and last rows together catch rows that are lost or shifted.
    for (int y : {0, 479}) {
        const uint8_t* p = &rgb[size_t(y) * 640 * 3];
        EXPECT_EQ(p[0], 4) << "(1 << 2) | (1 >> 4)";
        EXPECT_EQ(p[1], 130) << "(32 << 2) | (32 >> 4)";
        EXPECT_EQ(p[2], 255);
        // Pixel 8 is the first one outside the byte that was set.
        EXPECT_EQ(p[8 * 3 + 0], 0) << "colour 0 beside it";
    }
    // The frame has four bytes a pixel and the PNG three, so the fourth is not compared.
    for (size_t i = 0; i < size_t(640) * 480; ++i)
        ASSERT_EQ(0, std::memcmp(&rgb[i * 3], &frame.rgba[i * 4], 3)) << "pixel " << i;
}

TEST(Snapshot, TextModeShotIs720By400) {
    Fixture f;
    pc::PixelFrame frame;
    // No mode is set, so this is the power-on text screen: 80 cells of 9 dots by 25 rows of 16
    // lines.
    f.vga().render(frame);
    std::string path = temp_path("text.png"), error;
    ASSERT_TRUE(host::write_png(frame, path, error)) << error;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png(path, width, height, rgb));
    std::filesystem::remove(path);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 400);
}

TEST(Snapshot, UnwritablePathGivesAnError) {
    // 2 * 2 * 4 = 16 bytes make a valid frame, so only the path can be at fault.
    pc::PixelFrame frame{2, 2, std::vector<uint8_t>(16, 0)};
    std::string error;
    EXPECT_FALSE(host::write_png(frame, "/nonexistent-dir/x.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
    pc::PixelFrame empty;
    EXPECT_FALSE(host::write_png(empty, temp_path("empty.png"), error));
}
