#pragma once

// IFF ILBM pictures: the header and plane-row reader, the writer and the ByteRun1 packer.
//
// Reading: start with an empty ColourMap, call iff_read_header once; on 0 the stream stands at
// the first BODY byte and iff_read_row returns one plane row per call, picture row after
// picture row, planes 0 .. planes-1 (and the mask row when masking is 1) within each.
//
// Writing: a WriterState per picture; iff_write_header, iff_write_row per plane row in the same
// order, then iff_finish. The output stream must be seekable (iff_finish patches the sizes).
//
// Results at this boundary are 0 for success and -1 for failure.

#include "io/byte_order.h"
#include "io/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace viewer::image {

// The BMHD chunk's record in native byte order, laid out field for field like the chunk.
struct ImageDescriptor {
    uint16_t width = 0;  // pixels; sets the plane row length
    uint16_t height = 0; // rows
    int16_t x = 0;       // origin, kept only
    int16_t y = 0;
    uint8_t planes = 0;      // bit planes
    uint8_t masking = 0;     // 1: a mask plane row follows the colour planes of each row
    uint8_t compression = 0; // 0 none, 1 ByteRun1; others decode as blank rows
    uint8_t pad = 0;         // never read from a file
    uint16_t transparent_colour = 0;
    uint8_t x_aspect = 0;
    uint8_t y_aspect = 0;
    int16_t page_width = 0;
    int16_t page_height = 0;

    friend bool operator==(const ImageDescriptor&, const ImageDescriptor&) = default;
};

// The BMHD chunk's data on disk: big-endian fields at these offsets.
namespace bmhd {
inline constexpr std::size_t kSize = 20;
using Width = io::Be16<0>;
using Height = io::Be16<2>;
using X = io::Be16s<4>;
using Y = io::Be16s<6>;
using Planes = io::U8<8>;
using Masking = io::U8<9>;
using Compression = io::U8<10>;
using Pad = io::U8<11>;
using TransparentColour = io::Be16<12>;
using XAspect = io::U8<14>;
using YAspect = io::U8<15>;
using PageWidth = io::Be16s<16>;
using PageHeight = io::Be16s<18>;
} // namespace bmhd
inline constexpr std::size_t kBmhdSize = bmhd::kSize;

static_assert(sizeof(ImageDescriptor) == bmhd::kSize, "ImageDescriptor must match the BMHD chunk");
static_assert(offsetof(ImageDescriptor, planes) == bmhd::Planes::kOffset);
static_assert(offsetof(ImageDescriptor, transparent_colour) == bmhd::TransparentColour::kOffset);
static_assert(offsetof(ImageDescriptor, page_height) == bmhd::PageHeight::kOffset);

// The picture's colour table: `entries` RGB triples as stored in the CMAP chunk. The reader
// allocates it; the owner releases it (the unique_ptr does).
struct ColourMap {
    std::unique_ptr<uint8_t[]> colours;
    uint16_t entries = 0;
};

// The decoder's destination: always this size, whatever the picture's width.
inline constexpr std::size_t kRowBufferSize = 1024;
using RowBuffer = std::array<uint8_t, kRowBufferSize>;
using RowSpan = std::span<uint8_t, kRowBufferSize>;

using ChunkId = std::array<char, 4>;

// Bytes in one plane row: the width rounded up to whole 16-bit words. Computed wider than 16
// bits so that widths near 65535 do not wrap to 0.
constexpr uint32_t plane_row_bytes(uint16_t width) {
    return (static_cast<uint32_t>(width) + 15u) / 16u * 2u;
}
constexpr uint32_t plane_row_bytes(const ImageDescriptor& d) {
    return plane_row_bytes(d.width);
}

// Plane rows stored per picture row: the colour planes, plus the mask when masking is 1.
constexpr unsigned rows_per_picture_row(const ImageDescriptor& d) {
    return d.planes + (d.masking == 1 ? 1u : 0u);
}

// Reader.

// 0: an ILBM picture; the descriptor and colour map hold what the file gave (fields it did not
// give keep the caller's values) and the stream stands at the first BODY byte, or behind the
// last chunk when there is none. -1: not a picture this reader takes (not FORM ILBM, a BMHD
// shorter than 20 bytes, plane rows longer than the row buffer, or the file ends early).
int16_t iff_read_header(io::InputStream& in, ImageDescriptor& descriptor, ColourMap& colour_map);

// Decodes the next plane row into `row` (the rest of the buffer is zero). 0: done; -1: the
// ByteRun1 data ran past the row's end (the surplus sits behind the row, cut at the buffer's
// end), or the stream ended first.
int16_t iff_read_row(io::InputStream& in, const ImageDescriptor& descriptor, RowSpan row);

// Writer.

// The running sizes of the picture being written. One per picture, owned by the caller.
struct WriterState {
    uint32_t form_size = 0;
    uint32_t body_size = 0;
    uint64_t body_position = 0; // where the BODY chunk header starts
};

// Longest plane row the writer packs: the same as the reader decodes.
inline constexpr uint32_t kMaxPlaneRowBytes = kRowBufferSize;
// Worst case of pack_row: one control byte per 128 literal bytes.
constexpr uint32_t packed_bound(uint32_t length) {
    return length + (length + 127) / 128;
}

// Writes FORM, BMHD, CMAP and an empty BODY header. The CMAP holds exactly the given entries;
// an odd byte count gets a pad byte that its size counts (3n + 1).
int16_t iff_write_header(io::OutputStream& out, WriterState& state,
                         const ImageDescriptor& descriptor, const ColourMap& colour_map);
// Packs one plane row of plane_row_bytes(descriptor) bytes and appends it to the BODY. -1 when
// the row is longer than kMaxPlaneRowBytes (nothing written) or the stream has failed.
int16_t iff_write_row(io::OutputStream& out, WriterState& state, const ImageDescriptor& descriptor,
                      const uint8_t* row);
// Pads an odd BODY, patches the FORM and BODY sizes and flushes. The stream is left behind the
// BODY header. -1 when any write or seek failed.
int16_t iff_finish(io::OutputStream& out, WriterState& state);

// ByteRun1: packs `length` bytes from `source` to `destination` (room for packed_bound(length)),
// advances both pointers, returns the bytes produced. Runs of 3 to 128 equal bytes become runs;
// everything else literal blocks of at most 128.
uint32_t pack_row(const uint8_t*& source, uint8_t*& destination, uint32_t length);

} // namespace viewer::image
