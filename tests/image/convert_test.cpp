// The converters' own reader and writer, in process: every form decodes to the pixels the
// display shows, odd containers read like plain ones, damaged headers are refused with a
// message, and what the writer makes decodes back to what it was given.

#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "tools/ilbm/ham.h"
#include "tools/ilbm/ilbm_decode.h"
#include "tools/ilbm/ilbm_encode.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace ti = tools::ilbm;
using namespace image_test;

namespace {

// Uncompressed plane rows for chunky `values` (one per pixel, row after row), plus a mask
// plane row from `mask` (non-zero: shown) when it is given.
Bytes plane_rows(const std::vector<std::uint32_t>& values, std::uint32_t width,
                 std::uint32_t height, unsigned planes, const std::vector<int>* mask = nullptr) {
    // Rows are padded to whole 16-bit words: 5 pixels take 2 bytes and 17 pixels take 4.
    const std::uint32_t row_bytes = (width + 15) / 16 * 2;
    Bytes out;
    for (std::uint32_t y = 0; y < height; ++y) {
        // For each picture line the planes follow one another from the lowest bit up, and the mask
        // row comes last.
        const unsigned rows = planes + (mask != nullptr ? 1 : 0);
        for (unsigned p = 0; p < rows; ++p) {
            Bytes row(row_bytes, 0);
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::size_t i = std::size_t{y} * width + x;
                const bool bit = p < planes ? ((values[i] >> p) & 1) != 0 : (*mask)[i] != 0;
                if (bit) {
                    // The leftmost pixel is the highest bit: pixel 10 is bit 0x20 of byte 1.
                    row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
                }
            }
            append(out, row);
        }
    }
    return out;
}

// The mode is stored as four bytes, highest first.
Bytes camg(std::uint32_t mode) {
    Bytes data;
    append_be32(data, mode);
    return chunk("CAMG", data);
}

Bytes cmap(const std::vector<ti::Rgb>& colours) {
    Bytes data;
    for (const ti::Rgb& c : colours) {
        data.insert(data.end(), {c.r, c.g, c.b});
    }
    return chunk("CMAP", data);
}

// Red repeats after 64 entries because 64 * 4 + 2 wraps to 2, but green falls by one each time, so
// up to 256 entries are all different. Entry 5 is (22, 250, 36).
std::vector<ti::Rgb> ramp(std::size_t n) {
    std::vector<ti::Rgb> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back({static_cast<std::uint8_t>(i * 4 + 2), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7 + 1)});
    }
    return out;
}

// When a row fails, ok stays false and rgba keeps the rows decoded before it; error then holds the
// decoder's message.
struct Decoded {
    bool ok = false;
    std::string error;
    ti::PicturePlan plan;
    std::vector<std::uint8_t> rgba; // every pixel as RGBA, whatever the natural format
};

// Runs the decoder from start to the last row and brings its three output formats to one, so that
// tests can compare pixels without regard to how the picture was stored. The format itself is
// still available in the plan.
Decoded decode(const Bytes& file) {
    Decoded d;
    ti::PictureDecoder decoder;
    if (!decoder.start(file, d.error)) {
        return d;
    }
    d.plan = decoder.plan();
    std::vector<std::uint8_t> row(decoder.row_size());
    for (std::uint32_t y = 0; y < decoder.height(); ++y) {
        if (!decoder.next_row(row.data(), d.error)) {
            return d;
        }
        for (std::uint32_t x = 0; x < decoder.width(); ++x) {
            switch (d.plan.format) {
            case ti::PixelFormat::indexed: {
                // A transparent pixel keeps its palette colour and loses only its alpha, which is
                // what the expected values of the transparent colour case contain.
                const ti::Rgb c = d.plan.palette[row[x]];
                const bool clear = row[x] == d.plan.transparent_index;
                d.rgba.insert(d.rgba.end(),
                              {c.r, c.g, c.b, static_cast<std::uint8_t>(clear ? 0 : 255)});
                break;
            }
            case ti::PixelFormat::rgb:
                d.rgba.insert(d.rgba.end(), row.begin() + 3 * x, row.begin() + 3 * x + 3);
                d.rgba.push_back(255);
                break;
            case ti::PixelFormat::rgba:
                d.rgba.insert(d.rgba.end(), row.begin() + 4 * x, row.begin() + 4 * x + 4);
                break;
            }
        }
    }
    d.ok = true;
    return d;
}

using Rgba = std::array<std::uint8_t, 4>;

std::vector<std::uint8_t> flatten(const std::vector<Rgba>& pixels) {
    std::vector<std::uint8_t> out;
    for (const Rgba& p : pixels) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Rgba opaque(ti::Rgb c) {
    return {c.r, c.g, c.b, 255};
}

// Each channel is halved and rounded down: (22, 250, 36) becomes (11, 125, 18).
ti::Rgb half(ti::Rgb c) {
    return {static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2),
            static_cast<std::uint8_t>(c.b / 2)};
}

// Only the first row is listed; later rows must still decode, because decode reports success only
// after the last one.
struct FormCase {
    const char* name;
    Bytes file;
    std::vector<Rgba> want; // the first row
    ti::PixelFormat format;
};

// The five numbers given to bmhd are width, height, planes, masking and compression. Each block
// builds the pixel values, the colours expected from them and a file with those values as its
// BODY.
std::vector<FormCase> form_cases() {
    std::vector<FormCase> cases;
    const std::vector<ti::Rgb> c64 = ramp(64);
    {
        // Extra half-brite with a full 64-entry map: 32-63 are still the halves of 0-31.
        const std::vector<std::uint32_t> v = {0, 5, 31, 32, 37, 63, 1, 33};
        // Value 37 must show half of entry 5, (11, 125, 18), although the map has its own entry
        // 37, (150, 218, 4).
        std::vector<Rgba> want;
        for (std::uint32_t i : v) {
            want.push_back(opaque(i < 32 ? c64[i] : half(c64[i - 32])));
        }
        cases.push_back({"EHB with 64 map entries",
                         form("ILBM", {bmhd({8, 1, 6, 0, 0}), camg(ti::camg_ehb), cmap(c64),
                                       chunk("BODY", plane_rows(v, 8, 1, 6))}),
                         want, ti::PixelFormat::indexed});
    }
    {
        // HAM6: set colour 5, blue 15, red 3, green 10, blue 0; 4-bit values repeat their bits.
        const std::vector<ti::Rgb> c16 = ramp(16);
        // The top two of the six bits choose the action: 00 takes a map colour, 01 sets blue, 10
        // red and 11 green. 0x3A is 11 1010, so green becomes 0xAA, which is 170, and the other
        // two channels carry over from the pixel to the left.
        const std::vector<std::uint32_t> v = {0x05, 0x1F, 0x23, 0x3A, 0x10, 0x21};
        const ti::Rgb c = c16[5];
        const std::vector<Rgba> want = {opaque(c),           {c.r, c.g, 255, 255},
                                        {51, c.g, 255, 255}, {51, 170, 255, 255},
                                        {51, 170, 0, 255},   {17, 170, 0, 255}};
        cases.push_back({"HAM6",
                         form("ILBM", {bmhd({6, 1, 6, 0, 0}), camg(ti::camg_ham), cmap(c16),
                                       chunk("BODY", plane_rows(v, 6, 1, 6))}),
                         want, ti::PixelFormat::rgb});
    }
    {
        // HAM8 from the row's start colour 0 (1, 2, 3): six new bits, the two low bits kept.
        std::vector<ti::Rgb> c = ramp(64);
        c[0] = {1, 2, 3};
        // The first value sets red to 10 * 4 plus the low bits of the old 1, giving 41. Green then
        // becomes 252 + 2 = 254 and blue 4 + 3 = 7. After map colour 7, (30, 248, 50), setting red
        // to 0 still leaves its two low bits, which is 2.
        const std::vector<std::uint32_t> v = {0x80 | 10, 0xC0 | 63, 0x40 | 1, 0x07, 0x80 | 0};
        const ti::Rgb seven = c[7];
        const std::vector<Rgba> want = {
            {41, 2, 3, 255},
            {41, 254, 3, 255},
            {41, 254, 7, 255},
            opaque(seven),
            {static_cast<std::uint8_t>(seven.r & 3), seven.g, seven.b, 255}};
        cases.push_back({"HAM8",
                         form("ILBM", {bmhd({5, 1, 8, 0, 0}), camg(ti::camg_ham), cmap(c),
                                       chunk("BODY", plane_rows(v, 5, 1, 8))}),
                         want, ti::PixelFormat::rgb});
    }
    {
        // 24 planes: red in planes 0-7, green 8-15, blue 16-23; 32 adds alpha in 24-31.
        const std::vector<std::uint32_t> v = {0x000000, 0x123456, 0xFF00FF, 0x80FFFFFF, 0x00ABCDEF};
        // Both pictures use the same values. With 24 planes the top byte is never written to a
        // plane, so 0x80FFFFFF is plain white there and half transparent with 32.
        std::vector<Rgba> want24, want32;
        for (std::uint32_t p : v) {
            const auto r = static_cast<std::uint8_t>(p), g = static_cast<std::uint8_t>(p >> 8),
                       b = static_cast<std::uint8_t>(p >> 16),
                       a = static_cast<std::uint8_t>(p >> 24);
            want24.push_back({r, g, b, 255});
            want32.push_back({r, g, b, a});
        }
        cases.push_back(
            {"24-bit deep",
             form("ILBM", {bmhd({5, 1, 24, 0, 0}), chunk("BODY", plane_rows(v, 5, 1, 24))}), want24,
             ti::PixelFormat::rgb});
        cases.push_back(
            {"32-bit deep",
             form("ILBM", {bmhd({5, 1, 32, 0, 0}), chunk("BODY", plane_rows(v, 5, 1, 32))}), want32,
             ti::PixelFormat::rgba});
    }
    {
        // DCOL 5:6:5, widened with rounding (31 -> 255, 16 -> 132; 63 -> 255, 1 -> 4).
        const std::vector<std::uint32_t> v = {31u | 63u << 5 | 31u << 11, 16u | 1u << 5 | 0u << 11};
        // Red takes the lowest five planes, then come six of green and five of blue, so the first
        // value has all 16 bits set. The second has red 16, green 1 and blue 0; 16 * 255 / 31 is
        // 131.6, and rounding makes it 132.
        const std::vector<Rgba> want = {{255, 255, 255, 255}, {132, 4, 0, 255}};
        cases.push_back({"DCOL 5:6:5",
                         form("ILBM", {bmhd({2, 1, 16, 0, 0}), chunk("DCOL", {5, 6, 5, 0}),
                                       chunk("BODY", plane_rows(v, 2, 1, 16))}),
                         want, ti::PixelFormat::rgb});
    }
    {
        // 12 planes with a colour map of 4096 entries, and 12 planes without one (4:4:4).
        std::vector<ti::Rgb> big(4096);
        // The entry number is spread over the channels, so a lookup that lost the upper bits would
        // show: entry 0x9A5 is (0xA5, 0x9A, 0x09). Without a map the same value is read as three
        // nibbles from the lowest up, 5, A and 9, giving 85, 170 and 153.
        for (std::size_t i = 0; i < big.size(); ++i) {
            big[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 4),
                      static_cast<std::uint8_t>(i >> 8)};
        }
        const std::vector<std::uint32_t> v = {0, 4095, 0x9A5};
        cases.push_back({"12 planes with a colour map",
                         form("ILBM", {bmhd({3, 1, 12, 0, 0}), cmap(big),
                                       chunk("BODY", plane_rows(v, 3, 1, 12))}),
                         {opaque(big[0]), opaque(big[4095]), opaque(big[0x9A5])},
                         ti::PixelFormat::rgb});
        cases.push_back(
            {"12 planes, deep 4:4:4",
             form("ILBM", {bmhd({3, 1, 12, 0, 0}), chunk("BODY", plane_rows(v, 3, 1, 12))}),
             {{0, 0, 0, 255}, {255, 255, 255, 255}, {85, 170, 153, 255}},
             ti::PixelFormat::rgb});
    }
    {
        // PBM: one byte per pixel, odd widths padded to even, raw or ByteRun1 with the pad byte
        // as its own literal run.
        const std::vector<ti::Rgb> c = ramp(256);
        // Three pixels occupy four bytes. The pad value 0xEE is also a valid palette index, so a
        // reader that took it for a pixel would show a wrong colour instead of failing.
        const Bytes raw = {7, 200, 3, 0xEE, 9, 100, 1, 0xEE};
        const Bytes packed = {0x02, 7, 200, 3, 0x00, 0xEE, 0x00, 9, 0x01, 100, 1, 0x00, 0xEE};
        const std::vector<Rgba> want = {opaque(c[7]), opaque(c[200]), opaque(c[3])};
        cases.push_back({"PBM, odd width",
                         form("PBM ", {bmhd({3, 2, 8, 0, 0}), cmap(c), chunk("BODY", raw)}), want,
                         ti::PixelFormat::indexed});
        cases.push_back({"PBM, odd width, ByteRun1",
                         form("PBM ", {bmhd({3, 2, 8, 0, 1}), cmap(c), chunk("BODY", packed)}),
                         want, ti::PixelFormat::indexed});
    }
    {
        // A mask plane: masked pixels have alpha 0; and the transparent colour of masking 2.
        const std::vector<ti::Rgb> c = ramp(4);
        const std::vector<std::uint32_t> v = {1, 2, 3, 2};
        // Pixels 1 and 3 are hidden by the mask, yet the expected colours are still those of entry
        // 2. A mask plane makes the output RGBA, while the transparent colour below keeps the
        // picture indexed.
        const std::vector<int> mask = {1, 0, 1, 0};
        cases.push_back(
            {"mask plane",
             form("ILBM",
                  {bmhd({4, 1, 2, 1, 0}), cmap(c), chunk("BODY", plane_rows(v, 4, 1, 2, &mask))}),
             {opaque(c[1]), {c[2].r, c[2].g, c[2].b, 0}, opaque(c[3]), {c[2].r, c[2].g, c[2].b, 0}},
             ti::PixelFormat::rgba});
        Bytes header = bmhd_data({4, 1, 2, 2, 0});
        // Bytes 12 and 13 of the header hold the transparent colour, high byte first.
        header[12] = 0;
        header[13] = 2; // transparent colour 2
        cases.push_back(
            {"transparent colour",
             form("ILBM", {chunk("BMHD", header), cmap(c), chunk("BODY", plane_rows(v, 4, 1, 2))}),
             {opaque(c[1]), {c[2].r, c[2].g, c[2].b, 0}, opaque(c[3]), {c[2].r, c[2].g, c[2].b, 0}},
             ti::PixelFormat::indexed});
    }
    {
        // Colour maps: short (the rest black), none at 2 planes (the PC's colours), none at 5
        // planes (a grey ramp).
        const std::vector<std::uint32_t> v = {0, 2, 3, 31};
        // The map has two entries but two planes can name four, so values 2 and 3 must come out
        // black.
        cases.push_back({"short colour map",
                         form("ILBM", {bmhd({3, 1, 2, 0, 0}), cmap(ramp(2)),
                                       chunk("BODY", plane_rows(v, 3, 1, 2))}),
                         {opaque(ramp(2)[0]), {0, 0, 0, 255}, {0, 0, 0, 255}},
                         ti::PixelFormat::indexed});
        cases.push_back(
            {"no colour map, 2 planes",
             form("ILBM", {bmhd({3, 1, 2, 0, 0}), chunk("BODY", plane_rows(v, 3, 1, 2))}),
             {{0, 0, 0, 255}, {0, 0xAA, 0, 255}, {0, 0xAA, 0xAA, 255}},
             ti::PixelFormat::indexed});
        // In the grey ramp 2 gives 16 and 31 gives 255. Value 3 gives 24, where rounding 3 * 255 /
        // 31 = 24.7 to the nearest would give 25.
        cases.push_back(
            {"no colour map, 5 planes",
             form("ILBM", {bmhd({4, 1, 5, 0, 0}), chunk("BODY", plane_rows(v, 4, 1, 5))}),
             {{0, 0, 0, 255}, {16, 16, 16, 255}, {24, 24, 24, 255}, {255, 255, 255, 255}},
             ti::PixelFormat::indexed});
    }
    return cases;
}

TEST(ConverterReader, EveryFormDecodesToWhatTheDisplayShows) {
    for (const FormCase& c : form_cases()) {
        const Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.error;
        EXPECT_EQ(d.plan.format, c.format) << c.name;
        const std::vector<std::uint8_t> want = flatten(c.want);
        // Guards the iterator range below, which would otherwise pass the end of a result that is
        // too short.
        ASSERT_GE(d.rgba.size(), want.size()) << c.name;
        const std::vector<std::uint8_t> got(
            d.rgba.begin(), d.rgba.begin() + static_cast<std::ptrdiff_t>(want.size()));
        // Comparing the hex texts makes a failure print the bytes of both rows.
        EXPECT_EQ(hex(got), hex(want)) << c.name;
    }
}

// A 16x2 picture of 4 planes in a plain file, and the same picture in odd containers.
struct ContainerCase {
    const char* name;
    Bytes file;
};

// The plain file is handed back through the parameter and the variants are the return value. All
// of them must decode to the same pixels.
std::vector<ContainerCase> container_cases(Bytes& plain) {
    std::vector<std::uint32_t> v(32);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // 7 and 16 have no common factor, so each row of 16 pixels uses all 16 colours once, and a
        // colour map that was lost or misread changes the picture.
        v[i] = static_cast<std::uint32_t>((i * 7) % 16);
    }
    const Bytes b = bmhd({16, 2, 4, 0, 0});
    const Bytes map = cmap(ramp(16));
    const Bytes body = chunk("BODY", plane_rows(v, 16, 2, 4));
    plain = form("ILBM", {b, map, body});
    Bytes long_bmhd = bmhd_data({16, 2, 4, 0, 0});
    long_bmhd.insert(long_bmhd.end(), {1, 2});
    Bytes short_bmhd = bmhd_data({16, 2, 4, 0, 0});
    // Eleven bytes reach just past the compression byte, so what a reader needs for the BODY is
    // present, while the fields behind it are cut off.
    short_bmhd.resize(11);
    // The first four bytes are the mode, 0. The trailing nines must not be taken into it.
    Bytes camg8 = {0, 0, 0, 0, 9, 9, 9, 9};
    // Overwrites the size field, which stands right behind the four letters FORM; the chunks keep
    // their true sizes.
    auto with_form_size = [&](std::uint32_t size) {
        Bytes out = plain;
        Bytes field;
        append_be32(field, size);
        std::copy(field.begin(), field.end(), out.begin() + 4);
        return out;
    };
    // The FORM size excludes the eight bytes of its own id and size field. The file has 120 bytes,
    // so the true value is 112. With 40 less, the FORM claims to end at byte 80, inside the colour
    // map and before the BODY, and the reader must go on regardless.
    const auto size = static_cast<std::uint32_t>(plain.size() - 8);
    Bytes junk = plain;
    junk.insert(junk.end(), 40, 0x1A);
    return {
        {"padded odd ANNO before BMHD",
         form("ILBM", {chunk("ANNO", {'o', 'd', 'd'}, Pad::standard, 0xFF), b, map, body})},
        {"colour map after the BODY", form("ILBM", {b, body, map})},
        {"BODY before BMHD", form("ILBM", {body, map, b})},
        {"BMHD of 22 bytes", form("ILBM", {chunk("BMHD", long_bmhd), map, body})},
        {"BMHD of 11 bytes", form("ILBM", {chunk("BMHD", short_bmhd), map, body})},
        {"CAMG of 8 bytes", form("ILBM", {b, chunk("CAMG", camg8), map, body})},
        {"unknown chunks", form("ILBM", {chunk("GRAB", {0, 1, 0, 2}), b, chunk("XYZ1", {5}), map,
                                         chunk("CRNG", Bytes(8, 1)), body})},
        {"FORM size too big", with_form_size(size + 100)},
        {"FORM size too small", with_form_size(size - 40)},
        {"junk after the FORM", junk},
    };
}

TEST(ConverterReader, OddContainersReadLikeThePlainFile) {
    Bytes plain;
    const std::vector<ContainerCase> cases = container_cases(plain);
    const Decoded want = decode(plain);
    ASSERT_TRUE(want.ok) << want.error;
    for (const ContainerCase& c : cases) {
        const Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.error;
        EXPECT_EQ(d.rgba, want.rgba) << c.name;
    }
}

// NAME has an odd length, so a pad byte follows that must not enter the text. AUTH ends in NULs
// and ANNO has one in the middle; all are dropped, and "a", NUL, "b" becomes "ab".
TEST(ConverterReader, TextChunksAreKeptWithoutTheirNulsAndPads) {
    const Bytes file = form("ILBM", {bmhd({16, 1, 1, 0, 0}), chunk("NAME", {'P', 'i', 'c'}),
                                     chunk("AUTH", {'M', 'e', 0, 0}), chunk("(c) ", {'1', '9'}),
                                     chunk("ANNO", {'a', 0, 'b'}), chunk("BODY", {0, 0})});
    ti::IlbmFile parsed;
    std::string error;
    ASSERT_TRUE(ti::parse_ilbm(file, parsed, error)) << error;
    ASSERT_EQ(parsed.texts.size(), 4u);
    EXPECT_EQ(parsed.texts[0].text, "Pic");
    EXPECT_EQ(parsed.texts[1].text, "Me");
    // A chunk id is four characters without a terminator, so the length is given explicitly.
    EXPECT_EQ(std::string(parsed.texts[2].id.data(), 4), "(c) ");
    EXPECT_EQ(parsed.texts[3].text, "ab");
    ASSERT_TRUE(parsed.body);
    EXPECT_EQ(parsed.body->size(), 2u);
}

struct RefusedCase {
    const char* name;
    Bytes file;
    const char* message;
};

TEST(ConverterReader, RefusesWhatItCannotShowWithAMessage) {
    // 64 bytes are more than any of these 16-pixel pictures needs (20 planes take 40), so none of
    // them is refused for lack of picture data.
    const Bytes body = chunk("BODY", Bytes(64, 0));
    Bytes header8 = bmhd_data({16, 1, 4, 0, 0});
    // Eight bytes end right before the plane count.
    header8.resize(8);
    const std::vector<RefusedCase> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "no FORM header"},
        {"an animation", form("ANIM", {}), "type ANIM"},
        {"compression 2", form("ILBM", {bmhd({16, 1, 4, 0, 2}), body}), "unknown compression 2"},
        {"masking 4", form("ILBM", {bmhd({16, 1, 4, 4, 0}), body}), "unknown masking 4"},
        {"HAM of 4 planes", form("ILBM", {bmhd({16, 1, 4, 0, 0}), camg(ti::camg_ham), body}),
         "HAM picture has 5 to 8"},
        {"20 planes", form("ILBM", {bmhd({16, 1, 20, 0, 0}), body}), "20 bit planes"},
        {"DCOL that does not fit",
         form("ILBM", {bmhd({16, 1, 15, 0, 0}), chunk("DCOL", {5, 5, 4, 0}), body}),
         "does not fit 15 bit planes"},
        {"BMHD of 8 bytes", form("ILBM", {chunk("BMHD", header8), body}), "too short"},
        {"no BMHD", form("ILBM", {body}), "no BMHD"},
        {"no BODY", form("ILBM", {bmhd({16, 1, 4, 0, 0})}), "no BODY"},
        {"only a colour map", form("ILBM", {bmhd({0, 0, 0, 0, 0}), cmap(ramp(4))}),
         "only a colour map"},
        {"no pixels", form("ILBM", {bmhd({0, 5, 4, 0, 0}), body}), "empty (0x5)"},
        {"PBM of 9 planes", form("PBM ", {bmhd({16, 1, 9, 0, 0}), body}), "1 to 8 bit planes"},
    };
    // The message is matched in part only, so its wording may grow around the fragment.
    for (const RefusedCase& c : cases) {
        const Decoded d = decode(c.file);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_NE(d.error.find(c.message), std::string::npos) << c.name << ": " << d.error;
    }
}

TEST(ConverterReader, AHugeClaimInATinyFileCostsNoMoreThanItsRows) {
    // 48 bytes that claim 8192 x 65535 pixels of 8 planes: no row is complete.
    const Bytes file = form("ILBM", {bmhd({8192, 65535, 8, 0, 1}), chunk("BODY", {0x81, 0})});
    // One row needs 8 planes of 1024 bytes, while the two BODY bytes unpack to a single run of
    // 128.
    ti::PictureDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.start(file, error)) << error;
    std::vector<std::size_t> starts;
    decoder.find_rows(starts);
    // The start of row 0 is listed even though no row is complete, so one entry stands for no
    // rows.
    EXPECT_EQ(starts.size(), 1u) << "rows found in a file that holds none";
    std::uint32_t handed = 0;
    EXPECT_EQ(ti::decode_rgb_rows(decoder, 4,
                                  [&](const std::uint8_t*, std::uint32_t n) {
                                      handed += n;
                                      return true;
                                  }),
              0u);
    EXPECT_EQ(handed, 0u);
    std::vector<std::uint8_t> row(decoder.row_size());
    // The message names row 0, so neither the search for rows nor the threaded decoding has moved
    // the position from which next_row reads.
    EXPECT_FALSE(decoder.next_row(row.data(), error));
    EXPECT_NE(error.find("ends inside the picture data, at row 0 of 65535"), std::string::npos)
        << error;
}

// Decoding row by row gives the reference, and decode_rgb_rows must deliver the same bytes in the
// same order for each number of threads, also when the data stops early.
TEST(ConverterReader, ThreadedRowsMatchRowByRowAndStopWhereTheDataEnds) {
    std::mt19937 rng(7);
    const std::uint32_t width = 203, height = 301;
    std::vector<std::uint32_t> v(std::size_t{width} * height);
    for (auto& x : v) {
        x = rng() % 64;
    }
    Bytes packed;
    const Bytes raw = plane_rows(v, width, height, 6);
    // 203 pixels round up to 13 words, or 26 bytes.
    const std::uint32_t row_bytes = (width + 15) / 16 * 2;
    std::vector<std::uint8_t> buffer(viewer::image::packed_bound(row_bytes));
    // Each plane row is packed on its own, so no run crosses from one into the next. pack_row
    // moves the pointers it is given, so both are set afresh in each pass.
    for (std::size_t at = 0; at < raw.size(); at += row_bytes) {
        const std::uint8_t* source = raw.data() + at;
        std::uint8_t* destination = buffer.data();
        const std::uint32_t n = viewer::image::pack_row(source, destination, row_bytes);
        packed.insert(packed.end(), buffer.begin(), buffer.begin() + n);
    }
    // The second pass removes the last third of the packed bytes, which ends the data somewhere
    // inside the picture.
    for (const std::size_t cut : {std::size_t{0}, packed.size() / 3}) {
        Bytes data = packed;
        data.resize(data.size() - cut);
        const Bytes file = form("ILBM", {bmhd({static_cast<std::uint16_t>(width),
                                               static_cast<std::uint16_t>(height), 6, 0, 1}),
                                         cmap(ramp(64)), chunk("BODY", data)});
        ti::PictureDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.start(file, error)) << error;
        std::vector<std::uint8_t> serial;
        std::vector<std::uint8_t> row(decoder.row_size(ti::RowKind::rgb));
        // This ends both after the last row and at the first incomplete one, so serial holds
        // complete rows in either case.
        while (decoder.next_row(row.data(), error, ti::RowKind::rgb)) {
            serial.insert(serial.end(), row.begin(), row.end());
        }
        for (unsigned threads : {1u, 3u, 8u}) {
            std::vector<std::uint8_t> threaded;
            // The same decoder is used again after the loop above and for each thread count, so
            // the function must begin at the first row whatever was read before.
            const std::uint32_t rows = ti::decode_rgb_rows(
                decoder, threads, [&](const std::uint8_t* data, std::uint32_t n) {
                    // The callback receives n whole rows at a time, so their byte count is n times
                    // the row size.
                    threaded.insert(threaded.end(), data, data + n * row.size());
                    return true;
                });
            EXPECT_EQ(rows * row.size(), serial.size()) << threads << " threads, cut " << cut;
            EXPECT_TRUE(threaded == serial) << threads << " threads, cut " << cut;
        }
        if (cut == 0) {
            EXPECT_EQ(serial.size(), std::size_t{height} * row.size());
        } else {
            EXPECT_LT(serial.size(), std::size_t{height} * row.size());
        }
    }
}

// Unlike the viewer's iff_read_row, which reports an overlong run with -1, unpack_byterun1 accepts
// it, keeps what fits and skips the surplus.
TEST(ConverterReader, ByteRun1RunsPastTheRowEndAreCutAndTheirSurplusSkipped) {
    struct RunCase {
        const char* name;
        Bytes packed;
        Bytes want;
    };
    // In the first case a 2-byte row takes 1 and 2 from a literal of four, skips 3 and 4, and the
    // next row starts cleanly at 5. FC repeats 9 five times, of which two are kept. Controls of 80
    // produce nothing, whether they come before a run or between rows.
    const std::vector<RunCase> cases = {
        {"literal 2 too long", {0x03, 1, 2, 3, 4, 0x01, 5, 6}, {1, 2, 5, 6}},
        {"replicate too long", {0xFC, 9, 0x01, 5, 6}, {9, 9, 5, 6}},
        {"no-op controls", {0x80, 0x01, 1, 2, 0x80, 0x80, 0xFF, 3}, {1, 2, 3, 3}},
    };
    for (const RunCase& c : cases) {
        const std::uint8_t* at = c.packed.data();
        const std::uint8_t* end = at + c.packed.size();
        Bytes out(4, 0xEE);
        // at moves forward with each call, so the second call continues where the first row ended.
        ASSERT_TRUE(ti::unpack_byterun1(at, end, out.data(), 2)) << c.name;
        ASSERT_TRUE(ti::unpack_byterun1(at, end, out.data() + 2, 2)) << c.name;
        EXPECT_EQ(hex(out), hex(c.want)) << c.name;
        EXPECT_EQ(at, end) << c.name;
        // Read again as one row of 8 bytes, the cases hold only 6, 7 and 4 bytes, so each must be
        // reported as ending too soon.
        at = c.packed.data();
        Bytes more(8);
        EXPECT_FALSE(ti::unpack_byterun1(at, end, more.data(), 8)) << c.name << ": data ends";
    }
}

// Round trips through the writer: what it stores decodes to what it was given.
ti::Picture rgba_picture(std::uint32_t width, std::uint32_t height, bool see_through,
                         std::uint32_t seed) {
    // The noise is drawn once per pixel in row order, so one seed always gives the same picture.
    // Blue wraps at 256, which puts sharp drops between the smooth stretches.
    ti::Picture p;
    p.width = width;
    p.height = height;
    p.format = ti::PixelFormat::rgba;
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Smooth gradients with some noise, as a photograph.
            const auto r = static_cast<std::uint8_t>((x * 255) / width);
            const auto g = static_cast<std::uint8_t>((y * 255) / height);
            const auto b = static_cast<std::uint8_t>(((x + y) * 3 + rng() % 8) & 0xFF);
            // Alpha is only ever 0 or 255, so a one-bit mask plane can store it without loss.
            const auto a = static_cast<std::uint8_t>(see_through && (x + y) % 5 == 0 ? 0 : 255);
            p.pixels.insert(p.pixels.end(), {r, g, b, a});
        }
    }
    return p;
}

// The expected plane count and masking are read from the parsed header, so a picture that comes
// back right but was stored in another form still fails.
TEST(ConverterWriter, DeepAndIndexedPicturesComeBackExactly) {
    struct RoundTrip {
        const char* name;
        ti::Picture picture;
        ti::EncodeOptions options;
        unsigned planes;
        std::uint8_t masking;
    };
    // Five kinds of pixel, the last of them fully transparent, need three planes, since two hold
    // only four colours. The width of 37 is not a multiple of 16, so each row also has padding.
    ti::Picture few;
    few.width = 37;
    few.height = 5;
    few.format = ti::PixelFormat::rgba;
    for (std::uint32_t i = 0; i < few.width * few.height; ++i) {
        const auto k = static_cast<std::uint8_t>(i % 5);
        few.pixels.insert(few.pixels.end(), {static_cast<std::uint8_t>(k * 50), 7, 9,
                                             static_cast<std::uint8_t>(k == 4 ? 0 : 255)});
    }
    ti::Picture few_opaque = few;
    // Alpha is every fourth byte, starting at 3.
    for (std::size_t i = 3; i < few_opaque.pixels.size(); i += 4) {
        few_opaque.pixels[i] = 255;
    }
    const std::vector<RoundTrip> cases = {
        {"deep", rgba_picture(41, 7, false, 1), {ti::IlbmForm::deep, false}, 24, 0},
        {"deep with alpha", rgba_picture(41, 7, true, 2), {ti::IlbmForm::deep, false}, 32, 0},
        {"deep with a mask", rgba_picture(41, 7, true, 3), {ti::IlbmForm::deep, true}, 24, 1},
        {"indexed", few_opaque, {ti::IlbmForm::indexed, false}, 3, 0},
        {"indexed, transparent colour", few, {ti::IlbmForm::indexed, false}, 3, 2},
        {"indexed with a mask", few, {ti::IlbmForm::indexed, true}, 3, 1},
    };
    for (const RoundTrip& c : cases) {
        std::vector<std::uint8_t> file;
        std::string error;
        ASSERT_TRUE(ti::encode_ilbm(c.picture, c.options, file, error)) << c.name << ": " << error;
        const Decoded d = decode(file);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.error;
        ti::IlbmFile parsed;
        ASSERT_TRUE(ti::parse_ilbm(file, parsed, error));
        EXPECT_EQ(parsed.bmhd->planes, c.planes) << c.name;
        EXPECT_EQ(parsed.bmhd->masking, c.masking) << c.name;
        std::vector<std::uint8_t> want = c.picture.pixels;
        for (std::size_t i = 0; i < want.size(); i += 4) {
            // The colour under a transparent pixel is not kept with masking 2, so the expected
            // colour is taken from the result. The alpha of 0 stays as given and is still
            // compared.
            if (want[i + 3] == 0 && c.masking == 2) {
                // Every see-through pixel shares one colour: only its alpha counts.
                std::copy_n(d.rgba.begin() + static_cast<std::ptrdiff_t>(i), 3,
                            want.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        EXPECT_TRUE(d.rgba == want) << c.name;
    }
}

// HAM is lossy, so the test bounds the average error instead of asking for equal pixels. It then
// unpacks the stored planes itself to look at the first pixel of each row.
TEST(ConverterWriter, HamRowsStartFromABaseColourAndStayNearTheSource) {
    for (const ti::IlbmForm form : {ti::IlbmForm::ham6, ti::IlbmForm::ham8}) {
        const ti::Picture source = rgba_picture(160, 40, false, 5);
        std::vector<std::uint8_t> file;
        std::string error;
        ASSERT_TRUE(ti::encode_ilbm(source, {form, false}, file, error)) << error;
        const bool ham8 = form == ti::IlbmForm::ham8;
        const Decoded d = decode(file);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.plan.layout, ham8 ? ti::Layout::ham8 : ti::Layout::ham6);
        double error_sum = 0;
        for (std::size_t i = 0; i < d.rgba.size(); ++i) {
            // Skips alpha, so the sum covers three channels per pixel, matching the divisor below.
            if (i % 4 != 3) {
                error_sum += std::abs(int{d.rgba[i]} - int{source.pixels[i]});
            }
        }
        const double mean = error_sum / (3.0 * source.width * source.height);
        // A gradient is what HAM is for: on average within a fraction of one step.
        EXPECT_LT(mean, ham8 ? 2.0 : 5.0) << (ham8 ? "HAM8" : "HAM6");
        // Each row's first pixel is a base colour, which every reader shows alike.
        ti::PictureDecoder decoder;
        ASSERT_TRUE(decoder.start(file, error));
        ti::IlbmFile parsed;
        ASSERT_TRUE(ti::parse_ilbm(file, parsed, error));
        const std::uint32_t row_bytes = (source.width + 15) / 16 * 2;
        const unsigned planes = ham8 ? 8 : 6;
        const std::uint8_t* at = parsed.body->data();
        const std::uint8_t* end = at + parsed.body->size();
        for (std::uint32_t y = 0; y < source.height; ++y) {
            std::uint8_t control = 0;
            // Every plane has to be unpacked, though only the last two matter, because that is
            // what moves at to the next row.
            for (unsigned p = 0; p < planes; ++p) {
                std::vector<std::uint8_t> row(row_bytes);
                ASSERT_TRUE(ti::unpack_byterun1(at, end, row.data(), row_bytes));
                // The two highest planes hold the control bits, and 0x80 is the first pixel. If
                // either bit is set, the pixel modifies a colour instead of naming one.
                if (p >= planes - 2 && (row[0] & 0x80) != 0) {
                    control = 1;
                }
            }
            EXPECT_EQ(control, 0) << "row " << y << " starts with a modify";
        }
    }
}

TEST(ConverterWriter, TheViewersReaderTakesTheHeaderOfAFileWithTexts) {
    ti::Picture p;
    p.width = 20;
    p.height = 2;
    p.format = ti::PixelFormat::indexed;
    p.palette = ramp(5);
    p.pixels.assign(40, 4);
    // "odd" has three bytes and needs a pad byte, "even" has none. A pad that was missing or
    // counted in the size would throw the reader off at the next chunk.
    p.texts = {{{'N', 'A', 'M', 'E'}, "odd"}, {{'A', 'N', 'N', 'O'}, "even"}};
    std::vector<std::uint8_t> file;
    std::string error;
    ASSERT_TRUE(ti::encode_ilbm(p, {}, file, error)) << error;
    io::MemoryInputStream in(file);
    viewer::image::ImageDescriptor d;
    viewer::image::ColourMap map;
    ASSERT_EQ(viewer::image::iff_read_header(in, d, map), 0);
    EXPECT_EQ(d.planes, 3);
    // The five colours need three planes, and the map is filled up to the eight entries these can
    // name.
    EXPECT_EQ(map.entries, 8);
    viewer::image::RowBuffer row;
    // Two lines of three planes are six plane rows. They can be read at once because
    // iff_read_header leaves the stream at the BODY data.
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(viewer::image::iff_read_row(in, d, row), 0) << "plane row " << r;
    }
    ti::IlbmFile parsed;
    ASSERT_TRUE(ti::parse_ilbm(file, parsed, error));
    ASSERT_EQ(parsed.texts.size(), 2u);
    EXPECT_EQ(parsed.texts[0].text, "odd");
    EXPECT_EQ(parsed.texts[1].text, "even");
}

TEST(ConverterWriter, MoreThan256ColoursIndexedIsRefusedNamingTheOtherForms) {
    // Red takes 64 values across and green 64 values down, so the picture has at least 4096
    // colours.
    const ti::Picture p = rgba_picture(64, 64, false, 9);
    std::vector<std::uint8_t> file;
    std::string error;
    EXPECT_FALSE(ti::encode_ilbm(p, {}, file, error));
    EXPECT_NE(error.find("--deep"), std::string::npos) << error;
    EXPECT_NE(error.find("--ham8"), std::string::npos) << error;
}

} // namespace
