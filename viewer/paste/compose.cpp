#include "viewer/paste/paste.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace viewer {

static_assert(std::endian::native == std::endian::little,
              "eight pixels are handled as one little-endian 64-bit word");

namespace {

using image::ImageDescriptor;
using image::RowSpan;

constexpr unsigned kPixelPlanes = 8; // a pixel is one byte: planes from 8 on are read only
constexpr std::size_t kPixelRow = kPasteMaxSourceWidth;

// Byte i of entry b is bit 7 - i of b: one plane byte spread over eight pixels.
constexpr std::array<std::uint64_t, 256> make_spread() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned i = 0; i < 8; ++i)
            if (b & (0x80u >> i))
                table[b] |= std::uint64_t{1} << (8 * i);
    return table;
}
constexpr std::array<std::uint64_t, 256> kSpread = make_spread();

// Gathers bit 0 of each of eight pixels into one plane byte, pixel 0 in bit 7. Each pixel's
// bit lands on a bit position of its own, so the product carries nothing into the top byte.
inline std::uint8_t gather_plane(std::uint64_t pixels, unsigned plane) {
    std::uint64_t bits = (pixels >> plane) & 0x0101010101010101ull;
    return std::uint8_t((bits * 0x8040201008040201ull) >> 56);
}

// The working storage, carved out of the caller's bytes.
struct Work {
    std::array<std::uint8_t*, kPixelPlanes> planes{};
    std::uint8_t* scratch = nullptr; // the mask row and planes from 8 on
    std::array<std::uint8_t*, kPasteSources> pixel_rows{};
    std::uint8_t* output = nullptr;               // one byte per output pixel
    std::array<std::uint8_t*, 4> output_planes{}; // the output row split for the writer
};

struct Layout {
    std::size_t out_row_bytes;
    std::size_t total;
};

Layout layout(std::uint16_t target_width) {
    std::size_t out_row_bytes = image::plane_row_bytes(target_width);
    std::size_t total = (kPixelPlanes + 1) * image::kRowBufferSize + kPasteSources * kPixelRow +
                        out_row_bytes * 8 + 4 * out_row_bytes;
    return {out_row_bytes, total};
}

Work carve(std::span<std::uint8_t> bytes, const Layout& l) {
    Work w;
    std::uint8_t* at = bytes.data();
    for (auto& p : w.planes) {
        p = at;
        at += image::kRowBufferSize;
    }
    w.scratch = at;
    at += image::kRowBufferSize;
    for (auto& row : w.pixel_rows) {
        row = at;
        at += kPixelRow;
    }
    w.output = at;
    at += l.out_row_bytes * 8;
    for (auto& row : w.output_planes) {
        row = at;
        at += l.out_row_bytes;
    }
    return w;
}

// One source row: its plane rows read (all `row_planes` of them), its colour planes turned
// into pixel values, then reduced by `scale` in place. Returns the reduced pixel count.
// Pre: the pixel row is zero from (width + 7) / 8 * 8 on.
std::size_t read_pixel_row(io::InputStream& in, const ImageDescriptor& d, unsigned row_planes,
                           const Work& w, std::uint8_t* pixels, unsigned scale) {
    const unsigned colour_planes = std::min<unsigned>(d.planes, row_planes);
    for (unsigned p = 0; p < row_planes; ++p)
        image::iff_read_row(in, d,
                            RowSpan(p < colour_planes && p < kPixelPlanes ? w.planes[p] : w.scratch,
                                    image::kRowBufferSize));

    const std::size_t width = std::min<std::size_t>(d.width, kPixelRow);
    const std::size_t groups_of_8 = (width + 7) / 8;
    const unsigned used_planes = std::min(colour_planes, kPixelPlanes);
    for (std::size_t i = 0; i < groups_of_8; ++i) {
        std::uint64_t v = 0;
        for (unsigned p = 0; p < used_planes; ++p)
            v |= kSpread[w.planes[p][i]] << p;
        std::memcpy(pixels + i * 8, &v, 8);
    }

    if (scale == 1)
        return width;
    // A last group reaching past the width takes the pad pixels and zeros behind it, and
    // stops at the end of the pixel row.
    std::size_t reduced = 0;
    for (std::size_t x = 0; x < width; x += scale) {
        std::size_t end = std::min<std::size_t>(x + scale, kPixelRow);
        unsigned sum = 0;
        for (std::size_t i = x; i < end; ++i)
            sum += pixels[i];
        pixels[reduced++] = std::uint8_t(sum / scale);
    }
    return reduced;
}

} // namespace

std::size_t paste_work_bytes(std::uint16_t target_width) {
    return layout(target_width).total;
}

std::int16_t paste_compose(const PasteSettings& s, std::span<std::uint8_t> work_bytes) {
    const Layout l = layout(s.target_width);
    if (s.source_count < 1 || s.source_count > kPasteSources || s.scale < 1 || !s.destination ||
        work_bytes.size() < l.total || l.out_row_bytes > image::kMaxPlaneRowBytes)
        return -1;
    for (unsigned k = 0; k < s.source_count; ++k)
        if (!s.sources[k])
            return -1;
    const Work w = carve(work_bytes, l);
    for (std::uint8_t* row : w.pixel_rows)
        std::memset(row, 0, kPixelRow);
    const unsigned scale = unsigned(s.scale);

    std::array<ImageDescriptor, kPasteSources> source{};
    image::ColourMap colours; // each CMAP read replaces the one before
    for (unsigned k = 0; k < s.source_count; ++k)
        image::iff_read_header(*s.sources[k], source[k], colours);

    ImageDescriptor out{};
    out.width = s.target_width;
    out.height = s.target_height;
    out.planes = 4;
    out.masking = 0;
    out.compression = 1;
    out.x_aspect = source[0].x_aspect;
    out.y_aspect = source[0].y_aspect;
    out.page_width = std::int16_t(s.target_width);
    out.page_height = std::int16_t(s.target_height);
    io::OutputStream& dest = *s.destination;
    image::WriterState writer;
    image::iff_write_header(dest, writer, out, colours);
    colours.colours.reset();

    const unsigned row_planes = image::rows_per_picture_row(source[0]);
    // Rows above the first one used are read and dropped; none past the source's end.
    for (unsigned k = 0; k < s.source_count; ++k) {
        int drop = std::clamp<int>(s.y_pos[k], 0, source[k].height);
        for (int i = 0; i < drop * int(row_planes); ++i)
            image::iff_read_row(*s.sources[k], source[k],
                                RowSpan(w.scratch, image::kRowBufferSize));
    }

    const std::size_t out_pixels = l.out_row_bytes * 8;
    for (int r = 0; r < s.target_height; ++r) {
        std::memset(w.output, 0, out_pixels);
        for (unsigned k = 0; k < s.source_count; ++k) {
            const int source_row = s.y_pos[k] + r;
            if (source_row < 0 || source_row >= source[k].height)
                continue;
            std::size_t count =
                read_pixel_row(*s.sources[k], source[k], row_planes, w, w.pixel_rows[k], scale);
            // Clip the reduced row to the picture's columns.
            long from = std::max<long>(0, -long(s.x_pos[k]));
            long to = std::min<long>(long(count), long(s.target_width) - s.x_pos[k]);
            for (long i = from; i < to; ++i)
                w.output[s.x_pos[k] + i] = w.pixel_rows[k][i] & 0x0F;
        }
        for (std::size_t b = 0; b < l.out_row_bytes; ++b) {
            std::uint64_t eight;
            std::memcpy(&eight, w.output + b * 8, 8);
            for (unsigned p = 0; p < 4; ++p)
                w.output_planes[p][b] = gather_plane(eight, p);
        }
        for (unsigned p = 0; p < 4; ++p)
            if (image::iff_write_row(dest, writer, out, w.output_planes[p]) != 0)
                return -1;
    }
    return image::iff_finish(dest, writer);
}

} // namespace viewer
