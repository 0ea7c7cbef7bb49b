/*
 * Makes synthetic pictures from a seed, writes them as ILBM files and computes the plane bytes a
 * loader should end up with. Both outputs are built from plane_row, so file and expectation agree
 * on every pixel; they differ in layout, since the file interleaves the planes row by row and
 * frame_planes keeps each plane whole.
 */
#include "animate_files.h"

#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"

#include <fstream>
#include <stdexcept>

namespace test {

namespace img = viewer::image;

uint8_t FramePicture::index(int x, int y) const {
    // The seed shifts every index by 5. With 4 planes, seeds 0-15 give 16 different shifts modulo
    // 16; seed 16 would repeat seed 0.
    return uint8_t((x / 4 + y / 3 + seed * 5 + (x ^ y) % 3) % (1 << planes));
}

std::array<uint8_t, 3> FramePicture::colour(int i) const {
    return {uint8_t(i * 16 + seed), uint8_t(255 - i * 15), uint8_t((i * 71 + seed * 9) % 256)};
}

namespace {

// One plane row of `picture`: bit p of each pixel's index, or the mask (every pixel set).
std::vector<uint8_t> plane_row(const FramePicture& picture, int y, int plane) {
    // Bit 7 is the leftmost pixel: x = 10 sets 20h in byte 1. Padding bits past the width stay 0,
    // in the mask too. The test for a negative plane comes first, so the shift never gets a
    // negative count.
    std::vector<uint8_t> row(img::plane_row_bytes(picture.width), 0);
    for (int x = 0; x < picture.width; ++x)
        if (plane < 0 || (picture.index(x, y) >> plane & 1))
            row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return row;
}

} // namespace

void write_frame_picture(const FramePicture& picture, const std::filesystem::path& file) {
    img::ImageDescriptor d;
    d.width = picture.width;
    d.height = picture.height;
    d.planes = picture.planes;
    d.masking = picture.mask ? 1 : 0;
    d.compression = 1;
    d.x_aspect = 5;
    d.y_aspect = 6;
    d.page_width = int16_t(picture.width);
    d.page_height = int16_t(picture.height);
    img::ColourMap map;
    int entries = picture.colour_entries < 0 ? 1 << picture.planes : picture.colour_entries;
    if (entries > 0) {
        map.entries = uint16_t(entries);
        map.colours = std::make_unique<uint8_t[]>(size_t(entries) * 3);
        for (int i = 0; i < entries; ++i)
            for (int c = 0; c < 3; ++c)
                map.colours[size_t(i * 3 + c)] = picture.colour(i)[size_t(c)];
    }
    io::MemoryOutputStream out;
    img::WriterState state;
    if (img::iff_write_header(out, state, d, map) != 0)
        throw std::runtime_error("cannot write the header");
    for (int y = 0; y < picture.height; ++y) {
        for (int p = 0; p < picture.planes; ++p)
            img::iff_write_row(out, state, d, plane_row(picture, y, p).data());
        if (picture.mask)
            img::iff_write_row(out, state, d, plane_row(picture, y, -1).data());
    }
    img::iff_finish(out, state);
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes().data()),
               std::streamsize(out.bytes().size()));
}

std::vector<uint8_t> frame_planes(const FramePicture& picture) {
    const uint32_t row_bytes = img::plane_row_bytes(picture.width);
    const uint32_t plane = row_bytes * picture.height;
    std::vector<uint8_t> out(size_t(plane) * 4, 0);
    // Mask and planes beyond the fourth are left out. At 320 x 200, plane 2, row 3 starts at 2 *
    // 8000 + 3 * 40 = 16120.
    for (int p = 0; p < picture.planes && p < 4; ++p)
        for (int y = 0; y < picture.height; ++y) {
            auto row = plane_row(picture, y, p);
            std::copy(row.begin(), row.end(), out.begin() + p * plane + y * row_bytes);
        }
    return out;
}

} // namespace test
