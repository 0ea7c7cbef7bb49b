#include "viewer/image/ilbm.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace viewer::image {

namespace {

constexpr ChunkId id_of(const char (&text)[5]) {
    return {text[0], text[1], text[2], text[3]};
}

constexpr ChunkId form_id = id_of("FORM");
constexpr ChunkId ilbm_id = id_of("ILBM");
constexpr ChunkId bmhd_id = id_of("BMHD");
constexpr ChunkId cmap_id = id_of("CMAP");
constexpr ChunkId body_id = id_of("BODY");

bool read_chunk_id(io::InputStream& in, ChunkId& id) {
    uint8_t raw[4];
    if (in.read(raw, 4) != 4) {
        return false;
    }
    std::memcpy(id.data(), raw, 4);
    return true;
}

// IFF identifiers are four printable ASCII characters without a leading space.
bool plausible_id(const uint8_t* p) {
    if (p[0] == ' ') {
        return false;
    }
    return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// After a chunk of odd size a conforming file holds one pad byte outside the size. Some writers
// leave it out; the next chunk header then starts at once. Tell the two apart by which reading
// gives a plausible identifier, preferring the pad. Returns the bytes consumed (0 or 1).
uint32_t skip_pad_byte(io::InputStream& in) {
    uint8_t ahead[5];
    const std::size_t got = in.peek(ahead, sizeof ahead);
    if (got == 5 && !plausible_id(ahead + 1) && plausible_id(ahead)) {
        return 0;
    }
    return static_cast<uint32_t>(in.skip(1));
}

bool read_bmhd(io::InputStream& in, uint32_t size, ImageDescriptor& d) {
    uint8_t bytes[bmhd::kSize];
    if (size < bmhd::kSize || in.read(bytes, bmhd::kSize) != bmhd::kSize) {
        return false;
    }
    const std::span<const uint8_t, bmhd::kSize> record(bytes);
    d = ImageDescriptor{};
    d.width = bmhd::Width::load(record);
    d.height = bmhd::Height::load(record);
    d.x = bmhd::X::load(record);
    d.y = bmhd::Y::load(record);
    d.planes = bmhd::Planes::load(record);
    d.masking = bmhd::Masking::load(record);
    d.compression = bmhd::Compression::load(record);
    // The pad (flags) byte is dropped: the field stays 0.
    d.transparent_colour = bmhd::TransparentColour::load(record);
    d.x_aspect = bmhd::XAspect::load(record);
    d.y_aspect = bmhd::YAspect::load(record);
    d.page_width = bmhd::PageWidth::load(record);
    d.page_height = bmhd::PageHeight::load(record);
    const uint32_t rest = size - static_cast<uint32_t>(bmhd::kSize);
    return in.skip(rest) == rest;
}

bool read_cmap(io::InputStream& in, uint32_t size, ColourMap& map) {
    const uint32_t entries = std::min<uint32_t>(size / 3, 0xFFFF);
    const std::size_t bytes = static_cast<std::size_t>(entries) * 3;
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]());
    if (!table) {
        // Without a table the colours cannot be kept; pass over them and keep the old map.
        return in.skip(size) == size;
    }
    if (in.read(table.get(), bytes) != bytes) {
        return false;
    }
    map.colours = std::move(table);
    map.entries = static_cast<uint16_t>(entries);
    const uint32_t rest = size - static_cast<uint32_t>(bytes);
    return in.skip(rest) == rest;
}

} // namespace

int16_t iff_read_header(io::InputStream& in, ImageDescriptor& descriptor, ColourMap& colour_map) {
    ChunkId id;
    uint32_t form_size = 0;
    if (!read_chunk_id(in, id) || id != form_id || !io::read_be32(in, form_size) ||
        !read_chunk_id(in, id) || id != ilbm_id) {
        return -1;
    }
    // Bytes of the FORM's data consumed so far (the form type), in the units of the FORM size:
    // counting the 8 bytes of the FORM header as well would stop the walk before an empty last
    // chunk. 64-bit so that sizes near 2^32 neither wrap nor turn negative.
    uint64_t offset = 4;
    while (offset < form_size) {
        uint32_t size = 0;
        uint8_t probe;
        if (in.peek(&probe, 1) == 0) {
            break; // the file ends at a chunk boundary: no more chunks
        }
        if (!read_chunk_id(in, id) || !io::read_be32(in, size)) {
            return -1;
        }
        offset += 8;
        if (id == body_id) {
            break;
        }
        bool complete;
        if (id == bmhd_id) {
            complete = read_bmhd(in, size, descriptor);
        } else if (id == cmap_id) {
            complete = read_cmap(in, size, colour_map);
        } else {
            // CAMG, GRAB, DEST, SPRT, CRNG, CCRT, DPPV and anything unknown: not used.
            complete = in.skip(size) == size;
        }
        if (!complete) {
            return -1;
        }
        offset += size;
        if (size % 2 != 0) {
            offset += skip_pad_byte(in);
        }
    }
    if (plane_row_bytes(descriptor) > kRowBufferSize) {
        return -1;
    }
    return 0;
}

int16_t iff_read_row(io::InputStream& in, const ImageDescriptor& descriptor, RowSpan row) {
    const uint32_t length = plane_row_bytes(descriptor);
    uint8_t* const out = row.data();
    std::size_t filled = 0; // bytes of `row` written so far
    int16_t result = 0;

    if (descriptor.compression == 0) {
        const std::size_t take = std::min<std::size_t>(length, kRowBufferSize);
        filled = in.read(out, take);
        if (filled != take || in.skip(length - take) != length - take || take != length) {
            result = -1;
        }
    } else if (descriptor.compression == 1) {
        int32_t remaining = static_cast<int32_t>(length);
        while (remaining > 0) {
            const int control = in.get();
            if (control < 0) {
                result = -1;
                break;
            }
            if (control == 128) {
                continue; // no operation
            }
            const std::size_t room = kRowBufferSize - filled;
            if (control < 128) {
                const std::size_t count = static_cast<std::size_t>(control) + 1;
                const std::size_t take = std::min(count, room);
                const std::size_t got = in.read(out + filled, take);
                filled += got;
                if (got != take || (count != take && in.skip(count - take) != count - take)) {
                    result = -1;
                    break;
                }
                remaining -= static_cast<int32_t>(count);
            } else {
                const int value = in.get();
                if (value < 0) {
                    result = -1;
                    break;
                }
                const std::size_t count = 257 - static_cast<std::size_t>(control);
                const std::size_t take = std::min(count, room);
                std::memset(out + filled, value, take);
                filled += take;
                remaining -= static_cast<int32_t>(count);
            }
        }
        if (remaining < 0) {
            result = -1;
        }
    }
    // Other compression values read nothing: the row stays blank.
    std::memset(out + filled, 0, kRowBufferSize - filled);
    return result;
}

} // namespace viewer::image
