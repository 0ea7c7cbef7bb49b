/*
 * Builds ILBM sources in memory, runs the compositor on them, and gives tests two independent
 * views of the result: the picture read back from the output bytes, and pixels worked out directly
 * from the source functions. The usual path is make_source to compose to read_picture, whose
 * pixels are then compared with expected_pixels built from the same Source and Paste values. The
 * two file helpers carry the bytes to and from disk, and the ffmpeg decoding gives RGB that
 * indices_of turns back into colour indices. No state is kept between calls.
 */
#include "paste_pictures.h"

#include "io/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace paste_test {

namespace vi = viewer::image;

// The header and colour map come from the viewer's writer, then the BODY rows follow, either taken
// from plane_rows or drawn bit by bit from pixel. Forms the writer does not produce itself, a file
// without CMAP or one with unpacked rows, are made afterwards by editing the finished bytes.
Bytes make_source(const Source& s) {
    vi::ImageDescriptor d;
    d.width = s.width;
    d.height = s.height;
    d.planes = s.planes;
    d.masking = s.masking;
    d.compression = s.compression;
    d.x_aspect = s.x_aspect;
    d.y_aspect = s.y_aspect;
    d.page_width = std::int16_t(s.width);
    d.page_height = std::int16_t(s.height);
    vi::ColourMap map;
    if (s.cmap) {
        map.entries = std::uint16_t(s.cmap->size() / 3);
        // The extra byte keeps the array from having size zero when the palette is empty.
        map.colours = std::make_unique<std::uint8_t[]>(s.cmap->size() + 1);
        std::copy(s.cmap->begin(), s.cmap->end(), map.colours.get());
    }
    io::MemoryOutputStream out;
    vi::WriterState state;
    vi::iff_write_header(out, state, d, map);
    const std::uint32_t row_bytes = vi::plane_row_bytes(d);
    const unsigned per_row = vi::rows_per_picture_row(d);
    Bytes row(row_bytes);
    auto put = [&](const Bytes& r) {
        // The writer's row call packs the data, so rows of any other compression go straight to
        // the stream and the sizes are put right at the end.
        if (s.compression == 1)
            vi::iff_write_row(out, state, d, r.data());
        else
            out.write(r.data(), r.size());
    };
    if (!s.plane_rows.empty()) {
        for (const Bytes& r : s.plane_rows)
            put(r);
    } else {
        for (int y = 0; y < s.height; ++y) {
            for (unsigned p = 0; p < per_row; ++p) {
                std::fill(row.begin(), row.end(), 0);
                // With masking, a picture row has one more row than it has planes; the index just
                // past the last plane is that mask row.
                if (p == s.planes) {
                    std::fill(row.begin(), row.end(), s.mask_byte);
                } else {
                    // Runs to the end of the padded row, not to the width: with 12 pixels in a
                    // 2-byte row, x goes up to 15. The leftmost pixel is the high bit of its byte.
                    for (int x = 0; x < int(row_bytes * 8); ++x)
                        if (s.pixel(x, y) >> p & 1)
                            row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
                }
                put(row);
            }
        }
    }
    vi::iff_finish(out, state);
    Bytes file = out.bytes();
    // IFF sizes are big-endian: 0x0120 is stored as 00 00 01 20.
    auto be32 = [&](std::size_t at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            file[at + std::size_t(b)] = std::uint8_t(v >> (24 - 8 * b));
    };
    if (!s.cmap) {
        // The writer always writes a CMAP (here of size 0, right after the BMHD): cut it.
        file.erase(file.begin() + 40, file.begin() + 48);
        // The FORM size leaves out its own 8-byte chunk header, and must shrink with the bytes
        // just cut.
        be32(4, std::uint32_t(file.size() - 8));
    }
    if (s.compression != 1) {
        // Uncompressed rows bypass the writer, which packs always: patch the compression
        // byte and the FORM and BODY sizes.
        file[20 + 10] = s.compression;
        std::size_t body = 0;
        // Walks the chunks from offset 12, after FORM, its size and the form type. A BMHD of 20
        // bytes leads from 12 to 40, where the next chunk header stands. The walk is needed
        // because the palette's length moves the BODY.
        for (std::size_t i = 12; i + 8 <= file.size();) {
            std::uint32_t size = std::uint32_t(file[i + 4]) << 24 |
                                 std::uint32_t(file[i + 5]) << 16 |
                                 std::uint32_t(file[i + 6]) << 8 | file[i + 7];
            if (std::equal(file.begin() + long(i), file.begin() + long(i) + 4, "BODY")) {
                body = i;
                break;
            }
            i += 8 + size;
        }
        // The BODY is the last chunk, so its size is all that follows its 8-byte header.
        be32(body + 4, std::uint32_t(file.size() - body - 8));
        be32(4, std::uint32_t(file.size() - 8));
    }
    return file;
}

// The shift rotates the entries, so two sources can hold the same colours under different indices.
// With shift 1, entry 0 is {19, 239, 49}, which is entry 1 of the unshifted palette.
Bytes distinct_palette(int shift) {
    Bytes p;
    for (int i = 0; i < 16; ++i) {
        int j = (i + shift) % 16;
        p.push_back(std::uint8_t(j * 16 + 3));
        p.push_back(std::uint8_t(255 - j * 16));
        p.push_back(std::uint8_t(j * 9 + 40));
    }
    return p;
}

// A header that cannot be read returns at once with read_ok still false and no pixels. A failing
// row only clears read_ok and reading goes on, so callers must check the flag before they trust
// the pixels.
Picture read_picture(const Bytes& file) {
    Picture pic;
    io::MemoryInputStream in(file);
    vi::ColourMap map;
    if (vi::iff_read_header(in, pic.header, map) != 0)
        return pic;
    if (map.colours)
        pic.cmap.assign(map.colours.get(), map.colours.get() + map.entries * 3);
    const vi::ImageDescriptor& d = pic.header;
    pic.pixels.assign(std::size_t(d.width) * d.height, 0);
    vi::RowBuffer row;
    pic.read_ok = true;
    for (int y = 0; y < d.height; ++y)
        for (unsigned p = 0; p < vi::rows_per_picture_row(d); ++p) {
            if (vi::iff_read_row(in, d, row) != 0)
                pic.read_ok = false;
            // Mask rows and planes past the eighth are still read, to keep the stream in step, but
            // they add nothing to the 8-bit index.
            if (p >= d.planes || p >= 8)
                continue;
            for (int x = 0; x < d.width; ++x)
                if (row[std::size_t(x / 8)] & (0x80 >> (x % 8)))
                    pic.pixels[std::size_t(y) * d.width + x] |= std::uint8_t(1u << p);
        }
    // A well-made file ends with its BODY (and the pad byte of an odd one).
    int after = in.get();
    // End of stream at once is good, and so is one zero byte followed by the end. A nonzero byte,
    // or a second byte after the zero, means the BODY was longer than its rows.
    if (after > 0 || (after == 0 && in.get() != -1))
        pic.read_ok = false;
    return pic;
}

// The settings hold plain pointers to the streams, so the vector of owners must live until the
// compositor returns. Positions come from arrays of four, which limits the number of sources.
std::optional<Bytes> compose(const std::vector<Bytes>& sources, const Paste& paste) {
    std::vector<std::unique_ptr<io::MemoryInputStream>> streams;
    viewer::PasteSettings s;
    s.target_width = paste.width;
    s.target_height = paste.height;
    s.scale = paste.scale;
    s.x_pos = paste.x;
    s.y_pos = paste.y;
    s.source_count = std::uint16_t(sources.size());
    for (std::size_t k = 0; k < sources.size(); ++k) {
        streams.push_back(std::make_unique<io::MemoryInputStream>(sources[k]));
        s.sources[k] = streams.back().get();
    }
    io::MemoryOutputStream out;
    s.destination = &out;
    // The work area starts with a nonzero pattern, so a byte used before it is set can show up in
    // the result instead of passing as 0.
    std::vector<std::uint8_t> work(viewer::paste_work_bytes(paste.width), 0xA5);
    if (viewer::paste_compose(s, work) != 0)
        return std::nullopt;
    return out.bytes();
}

// Sources are laid down in order, and a later one covers an earlier one even where its colour is
// 0. Only columns are reduced by the scale, which must be at least 1 for the loop to advance; rows
// are taken one for one.
std::vector<std::uint8_t> expected_pixels(const std::vector<Source>& sources, const Paste& paste) {
    std::vector<std::uint8_t> out(std::size_t(paste.width) * paste.height, 0);
    const int s = paste.scale;
    for (int r = 0; r < paste.height; ++r) {
        for (std::size_t k = 0; k < sources.size(); ++k) {
            const Source& src = sources[k];
            // The y position is added to the output row to find the source row, so -3 puts source
            // row 0 on output row 3, and 3 skips the first three source rows.
            int row = paste.y[k] + r;
            if (row < 0 || row >= src.height)
                continue;
            // Pixel values of the whole padded row (planes below 8), zeros after it.
            std::vector<unsigned> pixels(2400, 0);
            int padded = int(vi::plane_row_bytes(src.width) * 8);
            // Pad bits count only up to the end of the last byte the width touches: a width of 20
            // keeps columns 0 to 23, and what lies beyond stays 0.
            for (int x = 0; x < std::min(padded, 2400); ++x)
                if (x < (src.width + 7) / 8 * 8)
                    pixels[std::size_t(x)] =
                        src.pixel(x, row) & ((1u << std::min<int>(src.planes, 8)) - 1);
            std::vector<unsigned> reduced;
            // Each group of s pixels becomes its average, rounded down: at scale 2, values 3 and 6
            // give 4. The last group may reach into the pad bits and is still divided by the full
            // s; a width of 17 at scale 8 averages columns 16 to 23.
            for (int x = 0; x < std::min<int>(src.width, 2400); x += s) {
                unsigned sum = 0;
                for (int i = x; i < x + s && i < 2400; ++i)
                    sum += pixels[std::size_t(i)];
                reduced.push_back(sum / unsigned(s));
            }
            for (int i = 0; i < int(reduced.size()); ++i) {
                int column = paste.x[k] + i;
                if (column >= 0 && column < paste.width)
                    out[std::size_t(r) * paste.width + std::size_t(column)] =
                        std::uint8_t(reduced[std::size_t(i)] & 15);
            }
        }
    }
    return out;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    // The stream is a temporary, so the file is flushed and closed before the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty result, not an error.
Bytes read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<int> indices_of(const std::vector<std::uint8_t>& rgb, const Bytes& palette) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        int found = -1;
        // The search does not stop at a match, so of equal palette entries the last index is
        // returned.
        for (std::size_t c = 0; c * 3 + 2 < palette.size(); ++c)
            if (rgb[i] == palette[c * 3] && rgb[i + 1] == palette[c * 3 + 1] &&
                rgb[i + 2] == palette[c * 3 + 2])
                found = int(c);
        out.push_back(found);
    }
    return out;
}

// The exit status is not looked at; a caller sees failure as missing bytes. The pipe's owner calls
// pclose on return, which waits for ffmpeg to end.
std::vector<std::uint8_t> decode_with_ffmpeg(const std::filesystem::path& file) {
    std::string command =
        "ffmpeg -v quiet -i '" + file.string() + "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::vector<std::uint8_t> out;
    if (!pipe)
        return out;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0)
        out.insert(out.end(), chunk, chunk + got);
    return out;
}

} // namespace paste_test
