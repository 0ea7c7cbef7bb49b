#include "viewer/image/ilbm.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace viewer::image {

namespace {

void put_be16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

void emit_literal(std::uint8_t*& d, const std::uint8_t* bytes, std::uint32_t count) {
    *d++ = static_cast<std::uint8_t>(count - 1);
    std::memcpy(d, bytes, count);
    d += count;
}

void emit_run(std::uint8_t*& d, std::uint8_t value, std::uint32_t count) {
    *d++ = static_cast<std::uint8_t>(257 - count); // -(count - 1) as a signed byte
    *d++ = value;
}

} // namespace

void write_chunk_header(OutputStream& out, std::string_view id, std::uint32_t size) {
    std::uint8_t header[8] = {' ', ' ', ' ', ' '};
    std::memcpy(header, id.data(), std::min<std::size_t>(id.size(), 4));
    std::memcpy(header + 4, &size, 4);
    if constexpr (std::endian::native == std::endian::little) {
        reverse_bytes(header + 4, 4);
    }
    out.write(header, sizeof header);
}

// One pass, left to right. Bytes are held back as a pending literal block starting at
// `literal_from`, which is emitted when it would reach 129 bytes. Three equal bytes inside the
// pending block start a run (the bytes before them go out as a literal block first); a run ends
// at the first different byte or at 128 copies, and the next pending block starts there.
std::uint32_t pack_row(const std::uint8_t*& source, std::uint8_t*& destination,
                       std::uint32_t length) {
    const std::uint8_t* const s = source;
    std::uint8_t* d = destination;
    std::uint32_t literal_from = 0;
    std::uint32_t next = 1; // the next byte to look at
    while (literal_from < length) {
        const std::uint32_t limit = std::min(length, literal_from + 128);
        std::uint32_t k = std::max(next, literal_from + 2);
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
        const std::uint32_t run_from = k - 2;
        if (run_from > literal_from) {
            emit_literal(d, s + literal_from, run_from - literal_from);
        }
        const std::uint8_t value = s[k];
        const std::uint32_t run_limit = std::min(length, run_from + 128);
        std::uint32_t j = k + 1;
        while (j < run_limit && s[j] == value) {
            ++j;
        }
        emit_run(d, value, j - run_from);
        literal_from = j;
        next = j + 1;
    }
    const auto produced = static_cast<std::uint32_t>(d - destination);
    source += length;
    destination = d;
    return produced;
}

std::int16_t iff_write_header(OutputStream& out, WriterState& state,
                              const ImageDescriptor& descriptor, const ColourMap& colour_map) {
    const std::uint32_t colour_bytes = static_cast<std::uint32_t>(colour_map.entries) * 3;
    const std::uint32_t cmap_size = colour_bytes + (colour_bytes % 2);
    state = WriterState{};
    state.form_size = 4 + (8 + static_cast<std::uint32_t>(bmhd_size)) + (8 + cmap_size) + 8;

    write_chunk_header(out, "FORM", state.form_size);
    out.write(reinterpret_cast<const std::uint8_t*>("ILBM"), 4);

    std::uint8_t record[bmhd_size];
    const ImageDescriptor& d = descriptor;
    put_be16(record + 0, d.width);
    put_be16(record + 2, d.height);
    put_be16(record + 4, static_cast<std::uint16_t>(d.x));
    put_be16(record + 6, static_cast<std::uint16_t>(d.y));
    record[8] = d.planes;
    record[9] = d.masking;
    record[10] = 1; // the rows are always packed, whatever the descriptor says
    record[11] = d.pad;
    put_be16(record + 12, d.transparent_colour);
    record[14] = d.x_aspect;
    record[15] = d.y_aspect;
    put_be16(record + 16, static_cast<std::uint16_t>(d.page_width));
    put_be16(record + 18, static_cast<std::uint16_t>(d.page_height));
    write_chunk_header(out, "BMHD", static_cast<std::uint32_t>(bmhd_size));
    out.write(record, sizeof record);

    write_chunk_header(out, "CMAP", cmap_size);
    if (colour_bytes > 0 && colour_map.colours) {
        out.write(colour_map.colours.get(), colour_bytes);
    } else {
        for (std::uint32_t i = 0; i < colour_bytes; ++i) {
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

std::int16_t iff_write_row(OutputStream& out, WriterState& state, const ImageDescriptor& descriptor,
                           const std::uint8_t* row) {
    const std::uint32_t length = plane_row_bytes(descriptor);
    if (length > max_plane_row_bytes) {
        return -1;
    }
    std::uint8_t packed[packed_bound(max_plane_row_bytes)];
    std::uint8_t* end = packed;
    const std::uint32_t produced = pack_row(row, end, length);
    state.form_size += produced;
    state.body_size += produced;
    out.write(packed, produced);
    return out.failed() ? -1 : 0;
}

std::int16_t iff_finish(OutputStream& out, WriterState& state) {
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
