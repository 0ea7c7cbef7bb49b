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

#include "viewer/image/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace viewer::image {

// The BMHD chunk's record in native byte order, laid out field for field like the chunk.
struct ImageDescriptor {
    std::uint16_t width = 0;  // pixels; sets the plane row length
    std::uint16_t height = 0; // rows
    std::int16_t x = 0;       // origin, kept only
    std::int16_t y = 0;
    std::uint8_t planes = 0;      // bit planes
    std::uint8_t masking = 0;     // 1: a mask plane row follows the colour planes of each row
    std::uint8_t compression = 0; // 0 none, 1 ByteRun1; others decode as blank rows
    std::uint8_t pad = 0;         // never read from a file
    std::uint16_t transparent_colour = 0;
    std::uint8_t x_aspect = 0;
    std::uint8_t y_aspect = 0;
    std::int16_t page_width = 0;
    std::int16_t page_height = 0;

    friend bool operator==(const ImageDescriptor&, const ImageDescriptor&) = default;
};
static_assert(sizeof(ImageDescriptor) == 20, "ImageDescriptor must match the BMHD chunk");
static_assert(offsetof(ImageDescriptor, planes) == 8);
static_assert(offsetof(ImageDescriptor, transparent_colour) == 12);
static_assert(offsetof(ImageDescriptor, page_height) == 18);

inline constexpr std::size_t bmhd_size = 20;

// The picture's colour table: `entries` RGB triples as stored in the CMAP chunk. The reader
// allocates it; the owner releases it (the unique_ptr does).
struct ColourMap {
    std::unique_ptr<std::uint8_t[]> colours;
    std::uint16_t entries = 0;
};

// The decoder's destination: always this size, whatever the picture's width.
inline constexpr std::size_t row_buffer_size = 1024;
using RowBuffer = std::array<std::uint8_t, row_buffer_size>;

using ChunkId = std::array<char, 4>;

// Bytes in one plane row: the width rounded up to whole 16-bit words. Computed wider than 16
// bits so that widths near 65535 do not wrap to 0.
constexpr std::uint32_t plane_row_bytes(std::uint16_t width) {
    return (static_cast<std::uint32_t>(width) + 15u) / 16u * 2u;
}
constexpr std::uint32_t plane_row_bytes(const ImageDescriptor& d) {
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
std::int16_t iff_read_header(InputStream& in, ImageDescriptor& descriptor, ColourMap& colour_map);

// Decodes the next plane row into `row` (the rest of the buffer is zero). 0: done; -1: the
// ByteRun1 data ran past the row's end (the surplus sits behind the row, cut at the buffer's
// end), or the stream ended first.
std::int16_t iff_read_row(InputStream& in, const ImageDescriptor& descriptor, RowBuffer& row);

std::int16_t read_chunk_id(InputStream& in, ChunkId& id);
std::int16_t read_be32(InputStream& in, std::uint32_t& value);
std::int16_t read_be16(InputStream& in, std::uint16_t& value);
// The next byte, or -1 at the end of the stream.
inline int read_byte(InputStream& in) {
    return in.get();
}
// Reverses `count` (2 or 4) bytes in place: big-endian <-> native.
void reverse_bytes(void* bytes, std::size_t count);

// Writer.

// The running sizes of the picture being written. One per picture, owned by the caller.
struct WriterState {
    std::uint32_t form_size = 0;
    std::uint32_t body_size = 0;
    std::uint64_t body_position = 0; // where the BODY chunk header starts
};

// Longest plane row the writer packs: the same as the reader decodes.
inline constexpr std::uint32_t max_plane_row_bytes = row_buffer_size;
// Worst case of pack_row: one control byte per 128 literal bytes.
constexpr std::uint32_t packed_bound(std::uint32_t length) {
    return length + (length + 127) / 128;
}

// Writes FORM, BMHD, CMAP and an empty BODY header. The CMAP holds exactly the given entries;
// an odd byte count gets a pad byte that its size counts (3n + 1).
std::int16_t iff_write_header(OutputStream& out, WriterState& state,
                              const ImageDescriptor& descriptor, const ColourMap& colour_map);
// Packs one plane row of plane_row_bytes(descriptor) bytes and appends it to the BODY. -1 when
// the row is longer than max_plane_row_bytes (nothing written) or the stream has failed.
std::int16_t iff_write_row(OutputStream& out, WriterState& state, const ImageDescriptor& descriptor,
                           const std::uint8_t* row);
// Pads an odd BODY, patches the FORM and BODY sizes and flushes. The stream is left behind the
// BODY header. -1 when any write or seek failed.
std::int16_t iff_finish(OutputStream& out, WriterState& state);

// ByteRun1: packs `length` bytes from `source` to `destination` (room for packed_bound(length)),
// advances both pointers, returns the bytes produced. Runs of 3 to 128 equal bytes become runs;
// everything else literal blocks of at most 128.
std::uint32_t pack_row(const std::uint8_t*& source, std::uint8_t*& destination,
                       std::uint32_t length);

// Writes a 4-character identifier and its 32-bit size, big-endian.
void write_chunk_header(OutputStream& out, std::string_view id, std::uint32_t size);

} // namespace viewer::image
