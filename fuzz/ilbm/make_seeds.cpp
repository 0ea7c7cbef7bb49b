// Writes a small seed corpus for the ILBM fuzz target into the directory given: pictures of
// our writer in several shapes and a few hand-made variants.

#include "fuzz/seed_file.h"
#include "io/memory_stream.h"
#include "viewer/image/ilbm.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vi = viewer::image;

namespace {

// Builds one picture wholly in memory through the writer: header first, then the plane rows in
// order, then the finish call before the bytes are taken. The seed is fixed, so equal arguments
// give equal bytes.
std::vector<std::uint8_t> picture(std::uint16_t width, std::uint16_t height, std::uint8_t planes,
                                  std::uint8_t masking, std::uint16_t colours) {
    vi::ImageDescriptor d;
    d.width = width;
    d.height = height;
    d.planes = planes;
    d.masking = masking;
    vi::ColourMap map;
    map.entries = colours;
    // The extra byte keeps the array non-empty even for zero colours.
    map.colours = std::make_unique<std::uint8_t[]>(colours * 3u + 1);
    for (unsigned i = 0; i < colours * 3u; ++i) {
        map.colours[i] = static_cast<std::uint8_t>(i * 7);
    }
    io::MemoryOutputStream out;
    vi::WriterState state;
    vi::iff_write_header(out, state, d, map);
    std::vector<std::uint8_t> row(vi::plane_row_bytes(d));
    unsigned seed = 1;
    for (unsigned r = 0; r < height * vi::rows_per_picture_row(d); ++r) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // Mixes runs with noise for the packer: bytes 0 to 4 and 15 to 19 repeat the row
            // number, while 5 to 14 are pseudo-random.
            row[i] = (i / 5) % 3 == 0 ? static_cast<std::uint8_t>(r)
                                      : static_cast<std::uint8_t>(seed >> 16);
        }
        vi::iff_write_row(out, state, d, row.data());
    }
    vi::iff_finish(out, state);
    return out.bytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    // A failure here shows up below, when the first seed cannot be saved.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    // Order matters: the variants below copy entries 0, 1 and 2. Widths 33, 641 and 7 do not fill
    // whole 16-bit words.
    std::vector<std::vector<std::uint8_t>> seeds = {
        picture(16, 2, 1, 0, 2),    picture(320, 4, 4, 0, 16), picture(33, 3, 3, 1, 8),
        picture(641, 2, 8, 0, 256), picture(7, 5, 2, 2, 3),
    };
    // An uncompressed variant, an odd chunk with its pad, and a cut file.
    std::vector<std::uint8_t> raw = seeds[1];
    // Compression byte of a leading BMHD chunk: 12 bytes of FORM header, 8 of chunk header, 10
    // into its data.
    raw[30] = 0;
    seeds.push_back(raw);
    std::vector<std::uint8_t> anno = seeds[0];
    // The length says 3; the pad byte is not counted.
    const std::uint8_t text[] = {'A', 'N', 'N', 'O', 0, 0, 0, 3, 'a', 'b', 'c', 0};
    anno.insert(anno.begin() + 12, text, text + sizeof text);
    // Low byte of the big-endian FORM size, grown by 12. Nothing carries into byte 6, so the old
    // value must be below 244.
    anno[7] = static_cast<std::uint8_t>(anno[7] + sizeof text);
    seeds.push_back(anno);
    std::vector<std::uint8_t> cut = seeds[2];
    cut.resize(cut.size() / 2);
    seeds.push_back(cut);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (!fuzz::save_seed(dir + "/seed" + std::to_string(i) + ".iff", seeds[i])) {
            std::perror(dir.c_str());
            return 1;
        }
    }
    return 0;
}
