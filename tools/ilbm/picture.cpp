#include "tools/ilbm/picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tools::ilbm {

namespace vi = viewer::image;

namespace {

static_assert(std::endian::native == std::endian::little,
              "the 8-pixels-at-a-time conversions assume a little-endian host");

// spread[b] holds bit 7 - k of b in bit 0 of byte k: one plane byte as eight index bytes.
constexpr std::array<std::uint64_t, 256> make_spread() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < 8; ++k) {
            v |= static_cast<std::uint64_t>((b >> (7 - k)) & 1u) << (8 * k);
        }
        table[b] = v;
    }
    return table;
}
constexpr std::array<std::uint64_t, 256> spread = make_spread();

} // namespace

template <unsigned Planes>
void planes_to_indices_fixed(const std::uint8_t* const* plane_rows, std::uint32_t row_bytes,
                             std::uint8_t* indices) {
    // A fixed plane count lets the compiler unroll the inner loop and keep the row pointers in
    // registers.
    const std::uint8_t* rows[Planes];
    for (unsigned p = 0; p < Planes; ++p) {
        rows[p] = plane_rows[p];
    }
    for (std::uint32_t i = 0; i < row_bytes; ++i) {
        std::uint64_t eight = 0;
        for (unsigned p = 0; p < Planes; ++p) {
            eight |= spread[rows[p][i]] << p;
        }
        std::memcpy(indices + 8 * i, &eight, 8);
    }
}

void planes_to_indices(const std::uint8_t* const* plane_rows, unsigned planes,
                       std::uint32_t row_bytes, std::uint8_t* indices) {
    switch (planes) {
    case 1: planes_to_indices_fixed<1>(plane_rows, row_bytes, indices); return;
    case 2: planes_to_indices_fixed<2>(plane_rows, row_bytes, indices); return;
    case 3: planes_to_indices_fixed<3>(plane_rows, row_bytes, indices); return;
    case 4: planes_to_indices_fixed<4>(plane_rows, row_bytes, indices); return;
    case 5: planes_to_indices_fixed<5>(plane_rows, row_bytes, indices); return;
    case 6: planes_to_indices_fixed<6>(plane_rows, row_bytes, indices); return;
    case 7: planes_to_indices_fixed<7>(plane_rows, row_bytes, indices); return;
    default: planes_to_indices_fixed<8>(plane_rows, row_bytes, indices); return;
    }
}

void indices_to_planes(const std::uint8_t* indices, unsigned planes, std::uint32_t row_bytes,
                       std::uint8_t* const* plane_rows) {
    for (std::uint32_t i = 0; i < row_bytes; ++i) {
        std::uint64_t eight;
        std::memcpy(&eight, indices + 8 * i, 8);
        for (unsigned p = 0; p < planes; ++p) {
            // Gathers bit p of each of the eight bytes, pixel 0 into the top bit. The
            // partial products never overlap, so no carry disturbs the top byte.
            const std::uint64_t bits = (eight >> p) & 0x0101010101010101ull;
            plane_rows[p][i] = static_cast<std::uint8_t>((bits * 0x8040201008040201ull) >> 56);
        }
    }
}

unsigned planes_for(std::size_t colours) {
    unsigned planes = 1;
    while (planes < 8 && (std::size_t{1} << planes) < colours) {
        ++planes;
    }
    return planes;
}

bool PictureReader::start(io::InputStream& in, std::string& error) {
    in_ = &in;
    next_y_ = 0;
    vi::ImageDescriptor& d = descriptor_;
    d = vi::ImageDescriptor{};
    vi::ColourMap map;
    if (vi::iff_read_header(in, d, map) != 0) {
        error = "not an IFF ILBM picture (or a damaged or too wide one)";
        return false;
    }
    if (d.planes < 1 || d.planes > 8) {
        error = "the picture has " + std::to_string(d.planes) +
                " bit planes; only pictures of 1 to 8 planes are converted";
        return false;
    }
    if (d.compression > 1) {
        error = "unknown compression " + std::to_string(d.compression) +
                " (only none and ByteRun1 are read)";
        return false;
    }
    if (d.width == 0 || d.height == 0) {
        error = "the picture is empty (" + std::to_string(d.width) + "x" +
                std::to_string(d.height) + ")";
        return false;
    }
    rows_.resize(vi::rows_per_picture_row(d));
    indices_.assign(std::size_t{vi::plane_row_bytes(d)} * 8, 0);

    const std::size_t colours = std::size_t{1} << d.planes;
    palette_.assign(colours, Rgb{});
    if (map.entries > 0) {
        const std::size_t stored = std::min<std::size_t>(map.entries, colours);
        for (std::size_t i = 0; i < stored; ++i) {
            palette_[i] = {map.colours[3 * i], map.colours[3 * i + 1], map.colours[3 * i + 2]};
        }
    } else {
        // No colour map: a grey ramp from black to white, as netpbm shows such pictures.
        for (std::size_t i = 0; i < colours; ++i) {
            const auto grey = static_cast<std::uint8_t>(i * 255 / (colours - 1));
            palette_[i] = {grey, grey, grey};
        }
    }
    return true;
}

const std::uint8_t* PictureReader::next_row(std::string& error) {
    const std::uint32_t y = next_y_++;
    std::array<const std::uint8_t*, 9> plane_rows{};
    for (std::size_t p = 0; p < rows_.size(); ++p) {
        if (vi::iff_read_row(*in_, descriptor_, rows_[p]) != 0) {
            error = (in_->at_end() ? "the file ends inside the picture data, at row "
                                   : "damaged ByteRun1 data in row ") +
                    std::to_string(y);
            return nullptr;
        }
        plane_rows[p] = rows_[p].data();
    }
    planes_to_indices(plane_rows.data(), descriptor_.planes, vi::plane_row_bytes(descriptor_),
                      indices_.data());
    return indices_.data();
}

bool decode_picture(io::InputStream& in, IndexedPicture& picture, std::string& error) {
    PictureReader reader;
    if (!reader.start(in, error)) {
        return false;
    }
    picture.width = reader.width();
    picture.height = reader.height();
    picture.x_aspect = reader.descriptor().x_aspect;
    picture.y_aspect = reader.descriptor().y_aspect;
    picture.palette = reader.palette();
    picture.pixels.resize(std::size_t{picture.width} * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = reader.next_row(error);
        if (row == nullptr) {
            return false;
        }
        std::memcpy(picture.pixels.data() + std::size_t{y} * picture.width, row, picture.width);
    }
    return true;
}

bool encode_picture(io::OutputStream& out, const IndexedPicture& picture, std::string& error) {
    if (picture.width == 0 || picture.height == 0 || picture.width > 0xFFFF ||
        picture.height > 0xFFFF) {
        error = "an ILBM picture is 1 to 65535 pixels each way";
        return false;
    }
    if (vi::plane_row_bytes(static_cast<std::uint16_t>(picture.width)) > vi::kMaxPlaneRowBytes) {
        error =
            "the picture is wider than " + std::to_string(vi::kMaxPlaneRowBytes * 8) + " pixels";
        return false;
    }
    // A byte-wide maximum, which the compiler vectorises.
    std::uint8_t top = 0;
    for (std::uint8_t index : picture.pixels) {
        top = std::max(top, index);
    }
    const std::size_t used = std::max<std::size_t>(picture.palette.size(), std::size_t{top} + 1);
    const unsigned planes = planes_for(used);
    const std::size_t colours = std::size_t{1} << planes;

    vi::ImageDescriptor d;
    d.width = static_cast<std::uint16_t>(picture.width);
    d.height = static_cast<std::uint16_t>(picture.height);
    d.planes = static_cast<std::uint8_t>(planes);
    d.compression = 1;
    d.x_aspect = picture.x_aspect;
    d.y_aspect = picture.y_aspect;
    d.page_width = static_cast<std::int16_t>(d.width);
    d.page_height = static_cast<std::int16_t>(d.height);

    vi::ColourMap map;
    map.entries = static_cast<std::uint16_t>(colours);
    map.colours = std::make_unique<std::uint8_t[]>(colours * 3);
    for (std::size_t i = 0; i < picture.palette.size() && i < colours; ++i) {
        map.colours[3 * i] = picture.palette[i].r;
        map.colours[3 * i + 1] = picture.palette[i].g;
        map.colours[3 * i + 2] = picture.palette[i].b;
    }

    vi::WriterState state;
    vi::iff_write_header(out, state, d, map);
    const std::uint32_t row_bytes = vi::plane_row_bytes(d);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(row_bytes) * 8, 0);
    std::vector<std::uint8_t> plane_data(static_cast<std::size_t>(row_bytes) * planes);
    std::array<std::uint8_t*, 8> plane_rows{};
    for (unsigned p = 0; p < planes; ++p) {
        plane_rows[p] = plane_data.data() + static_cast<std::size_t>(p) * row_bytes;
    }
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        std::memcpy(indices.data(),
                    picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                    picture.width);
        indices_to_planes(indices.data(), planes, row_bytes, plane_rows.data());
        for (unsigned p = 0; p < planes; ++p) {
            vi::iff_write_row(out, state, d, plane_rows[p]);
        }
    }
    if (vi::iff_finish(out, state) != 0) {
        error = "could not write the picture";
        return false;
    }
    return true;
}

} // namespace tools::ilbm
