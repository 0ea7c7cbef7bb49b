// Writes the seed corpora for the converter fuzz targets: ILBM files of every form into the
// first directory, PNG files of every colour type into the second.

#include "fuzz/seed_file.h"
#include "tools/ilbm/ilbm_encode.h"
#include "tools/ilbm/png_io.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace ti = tools::ilbm;

namespace {

ti::Picture picture(std::uint32_t width, std::uint32_t height, ti::PixelFormat format,
                    std::size_t colours) {
    ti::Picture p;
    p.width = width;
    p.height = height;
    p.format = format;
    // Values wrap at a byte: entry 7 has red 280 - 256 = 24. True-colour callers pass 0 colours
    // and get an empty palette.
    for (std::size_t i = 0; i < colours; ++i) {
        p.palette.push_back({static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(i * 3),
                             static_cast<std::uint8_t>(255 - i)});
    }
    // A fixed start value, so each run writes the same corpus.
    unsigned seed = 5;
    for (std::uint32_t i = 0; i < width * height; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (format == ti::PixelFormat::indexed) {
            // Runs of three equal indices, disturbed by one random bit, give a packer both repeats
            // and literals. The remainder keeps the index inside the palette: with 4 colours, i =
            // 10 gives 3 or, wrapped, 0. colours must not be 0 here.
            p.pixels.push_back(static_cast<std::uint8_t>((i / 3 + (seed >> 20) % 2) % colours));
            continue;
        }
        p.pixels.insert(p.pixels.end(),
                        {static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i / width * 9),
                         static_cast<std::uint8_t>(seed >> 24)});
        if (format == ti::PixelFormat::rgba) {
            // Alpha is either clear or solid, with each fourth pixel clear, starting at the first.
            p.pixels.push_back(i % 4 == 0 ? 0 : 255);
        }
    }
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ILBM_DIRECTORY PNG_DIRECTORY\n", argv[0]);
        return 1;
    }
    std::error_code ignored;
    // A failure here isn't reported at once; it shows when the first seed can't be saved.
    std::filesystem::create_directories(argv[1], ignored);
    std::filesystem::create_directories(argv[2], ignored);
    struct Seed {
        ti::Picture picture;
        ti::EncodeOptions options;
    };
    ti::Picture texts = picture(9, 2, ti::PixelFormat::indexed, 3);
    // One text of three bytes and one of four: IFF pads a chunk of odd length to an even one.
    texts.texts = {{{'N', 'A', 'M', 'E'}, "odd"}, {{'A', 'N', 'N', 'O'}, "text"}};
    ti::Picture see_through = picture(7, 3, ti::PixelFormat::indexed, 4);
    // One alpha value for each of the four palette entries; index 1 is the clear one.
    see_through.alpha = {255, 0, 255, 255};
    // Widths such as 7, 9, 21 and 33 don't fill whole 16-bit words, so plane rows need padding,
    // and 17 colours is one more than four planes can index.
    const std::vector<Seed> seeds = {
        {picture(16, 2, ti::PixelFormat::indexed, 2), {}},
        {picture(33, 3, ti::PixelFormat::indexed, 17), {}},
        {picture(20, 4, ti::PixelFormat::rgba, 0), {ti::IlbmForm::indexed, true}},
        {see_through, {}},
        {texts, {}},
        {picture(21, 3, ti::PixelFormat::rgb, 0), {ti::IlbmForm::deep, false}},
        {picture(21, 3, ti::PixelFormat::rgba, 0), {ti::IlbmForm::deep, false}},
        {picture(21, 3, ti::PixelFormat::rgba, 0), {ti::IlbmForm::deep, true}},
        {picture(40, 3, ti::PixelFormat::rgb, 0), {ti::IlbmForm::ham6, false}},
        {picture(40, 3, ti::PixelFormat::rgba, 0), {ti::IlbmForm::ham8, true}},
    };
    int n = 0;
    for (const Seed& s : seeds) {
        std::vector<std::uint8_t> file;
        std::string error;
        if (!ti::encode_ilbm(s.picture, s.options, file, error) ||
            !fuzz::save_seed(std::string(argv[1]) + "/seed" + std::to_string(n) + ".iff", file)) {
            std::fprintf(stderr, "seed %d: %s\n", n, error.c_str());
            return 1;
        }
        std::vector<std::uint8_t> png;
        // The row source keeps its place in y, so it relies on being called once for each row,
        // from the top down.
        std::uint32_t y = 0;
        const std::size_t row_size = s.picture.width * ti::channels_of(s.picture.format);
        const bool png_ok = ti::encode_png(
            s.picture,
            [&](std::uint8_t* row, std::string&) {
                std::copy_n(s.picture.pixels.begin() + static_cast<std::ptrdiff_t>(y++ * row_size),
                            row_size, row);
                return true;
            },
            png, error);
        // A PNG of indexed colour must have a palette, so an indexed picture without one would
        // pass with no PNG saved.
        if ((s.picture.format != ti::PixelFormat::indexed || !s.picture.palette.empty()) &&
            (!png_ok ||
             !fuzz::save_seed(std::string(argv[2]) + "/seed" + std::to_string(n) + ".png", png))) {
            std::fprintf(stderr, "png seed %d: %s\n", n, error.c_str());
            return 1;
        }
        ++n;
    }
    // Forms only written by hand: extra half-brite, PBM and direct colour.
    auto form = [](const char* type, std::vector<std::uint8_t> chunks) {
        // The length stays zero until everything is appended, then is stored big-endian. It leaves
        // out the FORM tag and the length field itself: the half-brite file has 188 bytes and
        // stores 180.
        std::vector<std::uint8_t> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), chunks.begin(), chunks.end());
        const auto size = static_cast<std::uint32_t>(out.size() - 8);
        out[4] = static_cast<std::uint8_t>(size >> 24);
        out[5] = static_cast<std::uint8_t>(size >> 16);
        out[6] = static_cast<std::uint8_t>(size >> 8);
        out[7] = static_cast<std::uint8_t>(size);
        return out;
    };
    auto bmhd = [](std::uint8_t planes, std::uint8_t compression) {
        // A 20-byte header for a 5x2 picture at the origin, with no mask and a page of the same
        // size.
        return std::vector<std::uint8_t>{'B', 'M', 'H', 'D', 0, 0, 0,      20, 0,           5,
                                         0,   2,   0,   0,   0, 0, planes, 0,  compression, 0,
                                         0,   0,   1,   1,   0, 5, 0,      2};
    };
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    // 80h in the last byte is the Amiga's half-brite mode bit.
    const std::vector<std::uint8_t> camg_ehb = {'C', 'A', 'M', 'G', 0, 0, 0, 4, 0, 0, 0, 0x80};
    // 96 bytes are 32 colours; in half-brite, indices 32 to 63 show those same colours at half
    // brightness.
    std::vector<std::uint8_t> cmap = {'C', 'M', 'A', 'P', 0, 0, 0, 96};
    for (int i = 0; i < 96; ++i) {
        cmap.push_back(static_cast<std::uint8_t>(i * 11));
    }
    // Five pixels round up to 2 bytes a plane row, so 2 bytes * 6 planes * 2 rows = 24.
    std::vector<std::uint8_t> ehb_body = {'B', 'O', 'D', 'Y', 0, 0, 0, 24};
    // Two packed rows of 6 bytes, 5 pixels and a pad: 05h copies the next 6 bytes, and FBh (-5)
    // repeats the 7 six times. That makes 9 bytes, and the final 0 pads the odd chunk.
    std::vector<std::uint8_t> pbm_body = {'B', 'O', 'D', 'Y', 0, 0, 0,    9, 0x05,
                                          1,   2,   3,   4,   5, 0, 0xFB, 7, 0};
    for (int i = 0; i < 24; ++i) {
        ehb_body.push_back(static_cast<std::uint8_t>(i * 29));
    }
    // Five bits each of red, green and blue, which must add up to the 15 planes given to bmhd
    // below.
    const std::vector<std::uint8_t> dcol = {'D', 'C', 'O', 'L', 0, 0, 0, 4, 5, 5, 5, 0};
    // 2 bytes * 15 planes * 2 rows = 60, uncompressed.
    std::vector<std::uint8_t> dcol_body = {'B', 'O', 'D', 'Y', 0, 0, 0, 60};
    for (int i = 0; i < 60; ++i) {
        dcol_body.push_back(static_cast<std::uint8_t>(i * 53));
    }
    const std::vector<std::vector<std::uint8_t>> hand = {
        form("ILBM", join({bmhd(6, 0), camg_ehb, cmap, ehb_body})),
        form("PBM ", join({bmhd(8, 1), cmap, pbm_body})),
        form("ILBM", join({bmhd(15, 0), dcol, dcol_body})),
    };
    // n carries on from the ten encoded seeds, so these become seed10 to seed12 and overwrite none
    // of them; they have no PNG counterpart.
    for (const auto& file : hand) {
        if (!fuzz::save_seed(std::string(argv[1]) + "/seed" + std::to_string(n++) + ".iff", file)) {
            return 1;
        }
    }
    return 0;
}
