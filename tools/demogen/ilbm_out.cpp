#include "tools/demogen/ilbm_out.h"

#include "io/byte_order.h"
#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"

#include <algorithm>
#include <cstring>

namespace tools::demogen {
namespace {

namespace img = viewer::image;

// Screen shape of a pixel for BMHD's aspect fields: width and height of one pixel.
std::pair<std::uint8_t, std::uint8_t> aspect_of(double pixel_aspect) {
    if (pixel_aspect > 2.0) {
        return {5, 12};
    }
    if (pixel_aspect > 1.3) {
        return {35, 48};
    }
    if (pixel_aspect > 1.1) {
        return {5, 6};
    }
    return {1, 1};
}

// One plane row: bit `plane` of each pixel index (or the mask), most significant bit first.
void pack_plane(const std::uint8_t* indices, int width, int plane, std::vector<std::uint8_t>& row) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < width; ++x) {
        const bool bit = plane < 0 ? indices[x] != 0 : ((indices[x] >> plane) & 1) != 0;
        if (bit) {
            row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
}

// The writer marks every BMHD as packed; rows stored as they are need compression 0 there.
void mark_uncompressed(std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t at = 12 + 8 + 10; // the compression byte of the BMHD record
    if (bytes.size() > at && std::memcmp(&bytes[12], "BMHD", 4) == 0) {
        bytes[at] = 0;
    }
}

// The writer always stores a CMAP; a picture without one has its empty chunk cut out again.
void remove_empty_cmap(std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t at = 12 + 8 + img::kBmhdSize;
    if (bytes.size() < at + 8 || std::memcmp(&bytes[at], "CMAP", 4) != 0 || bytes[at + 7] != 0) {
        return;
    }
    bytes.erase(bytes.begin() + at, bytes.begin() + at + 8);
    io::store_be32(&bytes[4], io::load_be32(&bytes[4]) - 8);
}

} // namespace

std::vector<std::uint8_t> encode_ilbm(const Canvas& canvas, const PictureFormat& format) {
    img::ImageDescriptor descriptor;
    descriptor.width = static_cast<std::uint16_t>(canvas.width);
    descriptor.height = static_cast<std::uint16_t>(canvas.height);
    descriptor.planes = static_cast<std::uint8_t>(format.planes);
    descriptor.masking = format.mask.empty() ? 0 : 1;
    descriptor.compression = format.byterun1 ? 1 : 0;
    const auto [x_aspect, y_aspect] = aspect_of(canvas.pixel_aspect);
    descriptor.x_aspect = x_aspect;
    descriptor.y_aspect = y_aspect;
    descriptor.page_width = static_cast<std::int16_t>(canvas.width);
    descriptor.page_height = static_cast<std::int16_t>(canvas.height);

    img::ColourMap colour_map;
    if (format.with_cmap) {
        const std::size_t entries = std::size_t{1} << format.planes;
        colour_map.entries = static_cast<std::uint16_t>(entries);
        colour_map.colours = std::make_unique<std::uint8_t[]>(entries * 3);
        for (std::size_t i = 0; i < entries && i < canvas.palette.size(); ++i) {
            colour_map.colours[i * 3] = canvas.palette[i].r;
            colour_map.colours[i * 3 + 1] = canvas.palette[i].g;
            colour_map.colours[i * 3 + 2] = canvas.palette[i].b;
        }
    }

    io::MemoryOutputStream out;
    img::WriterState state;
    img::iff_write_header(out, state, descriptor, colour_map);
    std::vector<std::uint8_t> row(img::plane_row_bytes(descriptor));
    // The writer always packs; uncompressed rows go to the stream as they are, counted in the
    // same running sizes so that iff_finish patches them.
    auto put_row = [&] {
        if (format.byterun1) {
            img::iff_write_row(out, state, descriptor, row.data());
        } else {
            out.write(row.data(), row.size());
            state.form_size += static_cast<std::uint32_t>(row.size());
            state.body_size += static_cast<std::uint32_t>(row.size());
        }
    };
    for (int y = 0; y < canvas.height; ++y) {
        const std::uint8_t* indices = &canvas.pixels[static_cast<std::size_t>(y) * canvas.width];
        for (int plane = 0; plane < format.planes; ++plane) {
            pack_plane(indices, canvas.width, plane, row);
            put_row();
        }
        if (!format.mask.empty()) {
            pack_plane(&format.mask[static_cast<std::size_t>(y) * canvas.width], canvas.width, -1,
                       row);
            put_row();
        }
    }
    img::iff_finish(out, state);
    std::vector<std::uint8_t> bytes = out.bytes();
    if (!format.byterun1) {
        mark_uncompressed(bytes);
    }
    if (!format.with_cmap) {
        remove_empty_cmap(bytes);
    }
    return bytes;
}

} // namespace tools::demogen
