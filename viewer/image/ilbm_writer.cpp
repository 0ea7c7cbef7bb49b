#include "viewer/image/ilbm.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace viewer::image {

namespace {

// Writes a 4-character identifier and its 32-bit size.
void write_chunk_header(io::OutputStream& out, std::string_view id, uint32_t size) {
    uint8_t header[8] = {' ', ' ', ' ', ' '};
    std::memcpy(header, id.data(), std::min<std::size_t>(id.size(), 4));
    io::store_be32(header + 4, size);
    out.write(header, sizeof header);
}

void emit_literal(uint8_t*& d, const uint8_t* bytes, uint32_t count) {
    *d++ = static_cast<uint8_t>(count - 1);
    std::memcpy(d, bytes, count);
    d += count;
}

void emit_run(uint8_t*& d, uint8_t value, uint32_t count) {
    *d++ = static_cast<uint8_t>(257 - count); // -(count - 1) as a signed byte
    *d++ = value;
}

} // namespace

// One pass, left to right. Bytes are held back as a pending literal block starting at
// `literal_from`, which is emitted when it would reach 129 bytes. Three equal bytes inside the
// pending block start a run (the bytes before them go out as a literal block first); a run ends
// at the first different byte or at 128 copies, and the next pending block starts there.
uint32_t pack_row(const uint8_t*& source, uint8_t*& destination, uint32_t length) {
    const uint8_t* const s = source;
    uint8_t* d = destination;
    uint32_t literal_from = 0;
    uint32_t next = 1; // the next byte to look at
    while (literal_from < length) {
        const uint32_t limit = std::min(length, literal_from + 128);
        uint32_t k = std::max(next, literal_from + 2);
        while (k < limit && !(s[k] == s[k - 1] && s[k - 1] == s[k - 2])) {
            ++k;
        }
        if (k >= limit) {
            // No run inside this block: it goes out whole (128 bytes, or the row's tail).
            emit_literal(d, s + literal_from, limit - literal_from);
            literal_from = limit;
            next = limit + 1;
            continue;
        }
        const uint32_t run_from = k - 2;
        if (run_from > literal_from) {
            emit_literal(d, s + literal_from, run_from - literal_from);
        }
        const uint8_t value = s[k];
        const uint32_t run_limit = std::min(length, run_from + 128);
        uint32_t j = k + 1;
        while (j < run_limit && s[j] == value) {
            ++j;
        }
        emit_run(d, value, j - run_from);
        literal_from = j;
        next = j + 1;
    }
    const auto produced = static_cast<uint32_t>(d - destination);
    source += length;
    destination = d;
    return produced;
}

int16_t iff_write_header(io::OutputStream& out, WriterState& state,
                         const ImageDescriptor& descriptor, const ColourMap& colour_map) {
    const uint32_t colour_bytes = static_cast<uint32_t>(colour_map.entries) * 3;
    const uint32_t cmap_size = colour_bytes + (colour_bytes % 2);
    state = WriterState{};
    state.form_size = 4 + (8 + static_cast<uint32_t>(bmhd::kSize)) + (8 + cmap_size) + 8;

    write_chunk_header(out, "FORM", state.form_size);
    const uint8_t form_type[4] = {'I', 'L', 'B', 'M'};
    out.write(form_type, sizeof form_type);

    uint8_t bytes[bmhd::kSize];
    const std::span<uint8_t, bmhd::kSize> record(bytes);
    const ImageDescriptor& d = descriptor;
    bmhd::Width::store(record, d.width);
    bmhd::Height::store(record, d.height);
    bmhd::X::store(record, d.x);
    bmhd::Y::store(record, d.y);
    bmhd::Planes::store(record, d.planes);
    bmhd::Masking::store(record, d.masking);
    bmhd::Compression::store(record, 1); // the rows are always packed, whatever d says
    bmhd::Pad::store(record, d.pad);
    bmhd::TransparentColour::store(record, d.transparent_colour);
    bmhd::XAspect::store(record, d.x_aspect);
    bmhd::YAspect::store(record, d.y_aspect);
    bmhd::PageWidth::store(record, d.page_width);
    bmhd::PageHeight::store(record, d.page_height);
    write_chunk_header(out, "BMHD", static_cast<uint32_t>(bmhd::kSize));
    out.write(bytes, sizeof bytes);

    write_chunk_header(out, "CMAP", cmap_size);
    if (colour_bytes > 0 && colour_map.colours) {
        out.write(colour_map.colours.get(), colour_bytes);
    } else {
        for (uint32_t i = 0; i < colour_bytes; ++i) {
            out.put(0);
        }
    }
    if (colour_bytes % 2 != 0) {
        out.put(0);
    }

    state.body_position = out.position();
    write_chunk_header(out, "BODY", 0);
    return out.failed() ? -1 : 0;
}

int16_t iff_write_row(io::OutputStream& out, WriterState& state, const ImageDescriptor& descriptor,
                      const uint8_t* row) {
    const uint32_t length = plane_row_bytes(descriptor);
    if (length > kMaxPlaneRowBytes) {
        return -1;
    }
    uint8_t packed[packed_bound(kMaxPlaneRowBytes)];
    uint8_t* end = packed;
    const uint32_t produced = pack_row(row, end, length);
    state.form_size += produced;
    state.body_size += produced;
    out.write(packed, produced);
    return out.failed() ? -1 : 0;
}

int16_t iff_finish(io::OutputStream& out, WriterState& state) {
    // A chunk of odd size is followed by a pad byte outside its size; the FORM counts it.
    if (state.body_size % 2 != 0) {
        out.put(0);
        state.form_size += 1;
    }
    out.seek(0);
    write_chunk_header(out, "FORM", state.form_size);
    out.seek(state.body_position);
    write_chunk_header(out, "BODY", state.body_size);
    return out.flush() ? 0 : -1;
}

} // namespace viewer::image
