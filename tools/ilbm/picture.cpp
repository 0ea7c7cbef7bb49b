/*
 * Converts between ILBM bit planes and chunky indices or RGB bytes, by the row or by the whole
 * picture. The row functions work on eight pixels at a time, held as the eight bytes of one 64-bit
 * word in which plane p supplies bit p. planes_to_rgb looks the indices up in an RgbTables, which
 * set() has to fill first. Decoding reads the whole stream and then takes the rows from
 * PictureDecoder in order; encoding builds the complete file in memory before writing it.
 */
#include "tools/ilbm/picture.h"

#include "tools/ilbm/ilbm_decode.h"
#include "tools/ilbm/ilbm_encode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace tools::ilbm {

namespace {

// Byte k of each 64-bit word is pixel k and goes to or from memory by memcpy, so the lowest byte
// has to come first; on a big-endian host each group of eight pixels would be reversed.
static_assert(std::endian::native == std::endian::little,
              "the 8-pixels-at-a-time conversions assume a little-endian host");

// spread[b] holds bit 7 - k of b in bit 0 of byte k: one plane byte as eight index bytes.
constexpr std::array<std::uint64_t, 256> make_spread() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t v = 0;
        for (unsigned k = 0; k < 8; ++k) {
            // For b = 0xA0 bits 7 and 5 are set, so bytes 0 and 2 become 1 and v ends as 0x10001.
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
            // A spread byte is 0 or 1, so a shift by at most 7 stays inside its byte and disturbs
            // no neighbouring pixel.
            eight |= spread[rows[p][i]] << p;
        }
        std::memcpy(indices + 8 * i, &eight, 8);
    }
}

void planes_to_indices(const std::uint8_t* const* plane_rows, unsigned planes,
                       std::uint32_t row_bytes, std::uint8_t* indices) {
    // Counts other than 1 to 7 take the 8-plane version, so plane_rows then needs eight valid
    // pointers.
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

template <unsigned Planes>
void planes_to_rgb_fixed(const std::uint8_t* const* plane_rows, std::uint32_t width,
                         const RgbTables& tables, std::uint8_t* out) {
    const std::uint8_t* rows[Planes];
    for (unsigned p = 0; p < Planes; ++p) {
        rows[p] = plane_rows[p];
    }
    // Whole columns of 8 pixels whose last 8-byte store still lands inside the row.
    const std::uint32_t fast = width >= 16 ? width / 8 - 1 : 0;
    // A column's last store runs past its 24 bytes, by two in the pairs branch and by one in the
    // other, so columns go left to right and the next column or the tail loop overwrites the
    // spill. Width 20 gives fast = 1: pixels 0-7 here, 8-19 below.
    for (std::uint32_t i = 0; i < fast; ++i) {
        std::uint64_t eight = 0;
        for (unsigned p = 0; p < Planes; ++p) {
            eight |= spread[rows[p][i]] << p;
        }
        std::uint8_t* o = out + 24 * std::size_t{i};
        if constexpr (Planes <= 4) {
            // Two 4-bit indices make one byte: one lookup and one store for two pixels.
            const std::uint64_t pairs = eight | (eight >> 4);
            // With pixel 0 = 3 and pixel 1 = 5 the low byte of the local `pairs` is 0x53. Bytes 0,
            // 2, 4 and 6 hold the four pairs wanted; the odd bytes are ignored.
            for (unsigned j = 0; j < 4; ++j) {
                std::memcpy(o + 6 * j, &tables.pairs[(pairs >> (16 * j)) & 0xFF], 8);
            }
        } else {
            for (unsigned k = 0; k < 8; ++k) {
                std::memcpy(o + 3 * k, &tables.colours[(eight >> (8 * k)) & 0xFF], 4);
            }
        }
    }
    // Stores single bytes, so nothing lands past the row's end. Pixel x is bit 7 - x % 8 of byte x
    // / 8; a row narrower than 16 pixels is done here entirely.
    for (std::uint32_t x = fast * 8; x < width; ++x) {
        unsigned index = 0;
        for (unsigned p = 0; p < Planes; ++p) {
            index |= ((rows[p][x >> 3] >> (7 - (x & 7))) & 1u) << p;
        }
        const std::uint32_t c = tables.colours[index];
        out[3 * std::size_t{x}] = static_cast<std::uint8_t>(c);
        out[3 * std::size_t{x} + 1] = static_cast<std::uint8_t>(c >> 8);
        out[3 * std::size_t{x} + 2] = static_cast<std::uint8_t>(c >> 16);
    }
}

// Entries past the end of the palette stay black, so an index without a colour is still a valid
// lookup; palette entries after the 256th are ignored. `pairs` is derived from `colours` and has
// to be filled second.
void RgbTables::set(const std::vector<Rgb>& palette) {
    colours.fill(0);
    for (std::size_t i = 0; i < palette.size() && i < colours.size(); ++i) {
        const Rgb c = palette[i];
        colours[i] = std::uint32_t{c.r} | std::uint32_t{c.g} << 8 | std::uint32_t{c.b} << 16;
    }
    for (unsigned v = 0; v < 256; ++v) {
        // The first pixel takes bits 0-23 and the second bits 24-47: v = 0x53 gives colour 3, then
        // colour 5. The top two bytes are zero.
        pairs[v] = std::uint64_t{colours[v & 15]} | std::uint64_t{colours[v >> 4]} << 24;
    }
}

void planes_to_rgb(const std::uint8_t* const* plane_rows, unsigned planes, std::uint32_t width,
                   const RgbTables& tables, std::uint8_t* out) {
    switch (planes) {
    case 1: planes_to_rgb_fixed<1>(plane_rows, width, tables, out); return;
    case 2: planes_to_rgb_fixed<2>(plane_rows, width, tables, out); return;
    case 3: planes_to_rgb_fixed<3>(plane_rows, width, tables, out); return;
    case 4: planes_to_rgb_fixed<4>(plane_rows, width, tables, out); return;
    case 5: planes_to_rgb_fixed<5>(plane_rows, width, tables, out); return;
    case 6: planes_to_rgb_fixed<6>(plane_rows, width, tables, out); return;
    case 7: planes_to_rgb_fixed<7>(plane_rows, width, tables, out); return;
    default: planes_to_rgb_fixed<8>(plane_rows, width, tables, out); return;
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
            // Pixel k sits at bit 8k and the factor's set bits are at multiples of 9, so pixel k
            // lands on bit 63 - k: pixel 0 on 63, pixel 7 on 56.
            plane_rows[p][i] = static_cast<std::uint8_t>((bits * 0x8040201008040201ull) >> 56);
        }
    }
}

unsigned planes_for(std::size_t colours) {
    unsigned planes = 1;
    // 17 colours give 5 planes, 0 to 2 give 1, and anything above 128 gives 8, the cap.
    while (planes < 8 && (std::size_t{1} << planes) < colours) {
        ++planes;
    }
    return planes;
}

static bool read_all(io::InputStream& in, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::array<std::uint8_t, 65536> chunk;
    std::size_t got;
    while ((got = in.read(chunk.data(), chunk.size())) > 0) {
        bytes.insert(bytes.end(), chunk.data(), chunk.data() + got);
    }
    return true;
}

bool decode_picture(io::InputStream& in, IndexedPicture& picture, std::string& error) {
    std::vector<std::uint8_t> bytes;
    read_all(in, bytes);
    PictureDecoder decoder;
    if (!decoder.start(bytes, error)) {
        return false;
    }
    // Checked before `picture` is touched, so a refused file leaves it as it was; a row that fails
    // later leaves it partly filled.
    if (decoder.plan().palette.size() > 256 ||
        (decoder.plan().layout != Layout::indexed && decoder.plan().layout != Layout::chunky)) {
        error = "the picture is not made of colour-map indices";
        return false;
    }
    picture.width = decoder.width();
    picture.height = decoder.height();
    picture.x_aspect = decoder.plan().x_aspect;
    picture.y_aspect = decoder.plan().y_aspect;
    picture.palette = decoder.plan().palette;
    picture.pixels.resize(std::size_t{picture.width} * picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        if (!decoder.next_row(picture.pixels.data() + std::size_t{y} * picture.width, error,
                              RowKind::indices)) {
            return false;
        }
    }
    return true;
}

Picture as_picture(const IndexedPicture& picture) {
    Picture p;
    p.width = picture.width;
    p.height = picture.height;
    p.format = PixelFormat::indexed;
    p.pixels = picture.pixels;
    p.palette = picture.palette;
    p.x_aspect = picture.x_aspect;
    p.y_aspect = picture.y_aspect;
    return p;
}

bool encode_picture(io::OutputStream& out, const IndexedPicture& picture, std::string& error) {
    const Picture p = as_picture(picture);
    std::vector<std::uint8_t> file;
    // A picture that cannot be stored fails here, before `out` has received a byte.
    if (!encode_ilbm(p, EncodeOptions{}, file, error)) {
        return false;
    }
    out.write(file.data(), file.size());
    if (!out.flush()) {
        error = "could not write the picture";
        return false;
    }
    return true;
}

} // namespace tools::ilbm
