/*
 * Makes patterned 16-colour pictures, stores them as ILBM files, and decodes picture files to RGB
 * through ilbmtoppm or libpng, so that tests can compare what the viewer shows with an independent
 * decoding. A picture comes from make_test_picture, goes to disk through write_ilbm, and its index
 * function and palette remain the reference for each pixel. Problems are reported as test
 * failures, and the decoders then still return an image, possibly empty or partly filled.
 */
#include "picture_files.h"

#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace test {

// Computed on demand, so no pixel store is needed. At (4, 3) the terms are 1, 5 and 5, which gives
// index 11.
uint8_t TestPicture::index(int x, int y) const {
    return uint8_t((x / 3 + (y / 2) * 5 + (x * y) % 7) % 16);
}

TestPicture make_test_picture(int width, int height) {
    TestPicture p{width, height, true, {}};
    // Red rises by 16 per entry, which is 4 steps at 6 bits, so red alone tells the entries apart.
    // Entry 15 is {244, 72, 252}.
    for (int i = 0; i < 16; ++i)
        p.palette[i] = {uint8_t(i * 16 + 4), uint8_t(252 - i * 12), uint8_t((i * 68) % 256)};
    return p;
}

// The ASSERT macros return from the function, which is why it must be void. A failing step leaves
// before the file is opened, so an existing file stays as it was.
void write_ilbm(const TestPicture& picture, const std::filesystem::path& file) {
    namespace img = viewer::image;
    img::ImageDescriptor d;
    d.width = uint16_t(picture.width);
    d.height = uint16_t(picture.height);
    d.planes = 4;
    d.compression = 1;
    d.x_aspect = 10;
    d.y_aspect = 11;
    d.page_width = int16_t(picture.width);
    d.page_height = int16_t(picture.height);
    img::ColourMap map;
    // Without a palette the map keeps no entries and no colour array.
    if (picture.with_cmap) {
        map.entries = 16;
        map.colours = std::make_unique<uint8_t[]>(48);
        for (int i = 0; i < 16; ++i) {
            map.colours[i * 3] = picture.palette[i].r;
            map.colours[i * 3 + 1] = picture.palette[i].g;
            map.colours[i * 3 + 2] = picture.palette[i].b;
        }
    }
    io::MemoryOutputStream out;
    img::WriterState state;
    ASSERT_EQ(img::iff_write_header(out, state, d, map), 0);
    const uint32_t row_bytes = img::plane_row_bytes(d);
    std::vector<uint8_t> row(row_bytes);
    // The BODY is interleaved by row: the four plane rows of one picture row come before the next
    // picture row.
    for (int y = 0; y < picture.height; ++y) {
        for (int plane = 0; plane < 4; ++plane) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < picture.width; ++x)
                if (picture.index(x, y) >> plane & 1)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            ASSERT_EQ(img::iff_write_row(out, state, d, row.data()), 0);
        }
    }
    ASSERT_EQ(img::iff_finish(out, state), 0);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes().data()),
               std::streamsize(out.bytes().size()));
}

RgbImage decode_with_ilbmtoppm(const std::filesystem::path& file) {
    RgbImage image;
    std::string command = "ilbmtoppm '" + file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run ilbmtoppm";
        return image;
    }
    int maxval = 0;
    // Only the binary PPM form with a maximum of 255 is accepted, since the pixels are then read
    // as three bytes each.
    if (std::fscanf(pipe.get(), "P6 %d %d %d", &image.width, &image.height, &maxval) != 3 ||
        maxval != 255) {
        ADD_FAILURE() << "ilbmtoppm gave no PPM for " << file;
        return image;
    }
    // One whitespace byte separates the maximum from the pixels; without this read every colour
    // would be shifted by a byte.
    std::fgetc(pipe.get());
    image.pixels.resize(size_t(image.width) * image.height);
    // An item is one whole pixel, so the count compares directly with the number of pixels.
    size_t got = std::fread(image.pixels.data(), 3, image.pixels.size(), pipe.get());
    EXPECT_EQ(got, image.pixels.size());
    return image;
}

// Follows the order libpng's simplified interface needs: version set in a zeroed struct, header
// read, output format chosen, then pixels read. A row stride of 0 means rows without gaps, which
// suits the packed Rgb vector.
RgbImage read_png(const std::filesystem::path& file) {
    RgbImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) {
        ADD_FAILURE() << "cannot read " << file;
        return image;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
        ADD_FAILURE() << "cannot decode " << file;
    return image;
}

} // namespace test
