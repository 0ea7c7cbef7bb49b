// Our reader against netpbm's writer, and our writer against netpbm's and ffmpeg's readers,
// on pictures generated here.

#include "io/memory_stream.h"
#include "tests/image/peer_support.h"
#include "tools/ilbm/picture.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>

namespace vi = viewer::image;
namespace ti = tools::ilbm;
using namespace image_test;

namespace {

struct NetpbmCase {
    std::uint32_t width, height;
    unsigned planes;
    bool compress;
    bool mask;
};

void PrintTo(const NetpbmCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << ", " << c.planes << " planes, "
        << (c.compress ? "ByteRun1" : "uncompressed") << (c.mask ? ", mask plane" : "");
}

class NetpbmPicture : public testing::TestWithParam<NetpbmCase> {};

TEST_P(NetpbmPicture, DecodesToTheSamePixelsAsIlbmtoppm) {
    REQUIRE_PROGRAM("ppmtoilbm");
    REQUIRE_PROGRAM("ilbmtoppm");
    const NetpbmCase c = GetParam();
    ScratchDir dir;
    const ti::IndexedPicture source =
        make_picture(c.width, c.height, std::size_t{1} << c.planes, c.width * 31 + c.planes);
    write_ppm(dir.file("source.ppm"), to_rgb(source));
    std::string options = "-fixplanes " + std::to_string(c.planes);
    if (!c.compress) {
        options += " -nocompress";
    }
    if (c.mask) {
        write_pbm_mask(dir.file("mask.pbm"), c.width, c.height);
        options += " -maskfile " + quoted(dir.file("mask.pbm"));
    }
    const ProcessResult made =
        run("ppmtoilbm " + options + " " + quoted(dir.file("source.ppm")), dir);
    ASSERT_EQ(made.status, 0) << made.errors;
    write_file(dir.file("picture.iff"), made.output);

    // The file is what the case says, so the comparison below covers that kind of file.
    io::MemoryInputStream header_in(made.output);
    vi::ImageDescriptor d;
    vi::ColourMap map;
    ASSERT_EQ(vi::iff_read_header(header_in, d, map), 0);
    ASSERT_EQ(d.planes, c.planes);
    ASSERT_EQ(d.masking, c.mask ? 1 : 0);
    ASSERT_EQ(d.compression, c.compress ? 1 : 0);

    const ProcessResult reference = run("ilbmtoppm " + quoted(dir.file("picture.iff")), dir);
    ASSERT_EQ(reference.status, 0) << reference.errors;
    RgbImage want;
    ASSERT_TRUE(parse_ppm(reference.output, want));

    io::MemoryInputStream in(made.output);
    ti::IndexedPicture decoded;
    std::string error;
    ASSERT_TRUE(ti::decode_picture(in, decoded, error)) << error;
    const RgbImage got = to_rgb(decoded);
    EXPECT_EQ(got.rgb, want.rgb) << first_difference(got, want);
    EXPECT_EQ(got.rgb, to_rgb(source).rgb) << "differs from the generated source";
    // The BODY is used up: at most its pad byte is left.
    EXPECT_LE(in.skip(1u << 20), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, NetpbmPicture,
    testing::Values(NetpbmCase{1, 7, 1, true, false}, NetpbmCase{1, 1000, 8, true, false},
                    NetpbmCase{320, 200, 4, true, false}, NetpbmCase{320, 200, 4, false, false},
                    NetpbmCase{321, 13, 3, false, false}, NetpbmCase{321, 61, 2, true, true},
                    NetpbmCase{640, 480, 4, true, false}, NetpbmCase{640, 35, 5, true, true},
                    NetpbmCase{641, 37, 6, true, false}, NetpbmCase{641, 20, 7, false, true},
                    NetpbmCase{1024, 1000, 8, true, false}, NetpbmCase{1024, 3, 8, false, true}));

struct OursCase {
    std::uint32_t width, height;
    std::size_t colours;
};

void PrintTo(const OursCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << ", " << c.colours << " colours";
}

class OurPicture : public testing::TestWithParam<OursCase> {};

// Decodes `file` with ilbmtoppm (which must exit 0) and ffmpeg and compares with `want`.
void expect_peers_decode(const std::vector<std::uint8_t>& file, const RgbImage& want) {
    ScratchDir dir;
    write_file(dir.file("ours.iff"), file);
    const ProcessResult netpbm = run("ilbmtoppm " + quoted(dir.file("ours.iff")), dir);
    EXPECT_EQ(netpbm.status, 0) << netpbm.errors;
    RgbImage got;
    ASSERT_TRUE(parse_ppm(netpbm.output, got)) << netpbm.errors;
    EXPECT_EQ(got.rgb, want.rgb) << "ilbmtoppm: " << first_difference(got, want);

    const ProcessResult ffmpeg = run("ffmpeg -v error -i " + quoted(dir.file("ours.iff")) +
                                         " -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                                     dir);
    EXPECT_EQ(ffmpeg.status, 0) << ffmpeg.errors;
    EXPECT_EQ(ffmpeg.output, want.rgb) << "ffmpeg: " << ffmpeg.errors;
}

TEST_P(OurPicture, DecodesInIlbmtoppmAndFfmpegToOurPixels) {
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    const OursCase c = GetParam();
    const ti::IndexedPicture picture =
        make_picture(c.width, c.height, c.colours, c.width + 1000 * c.height);
    io::MemoryOutputStream out;
    std::string error;
    ASSERT_TRUE(ti::encode_picture(out, picture, error)) << error;
    expect_peers_decode(out.bytes(), to_rgb(picture));
}

INSTANTIATE_TEST_SUITE_P(Peers, OurPicture,
                         testing::Values(OursCase{1, 5, 2}, OursCase{320, 200, 16},
                                         OursCase{321, 17, 15}, OursCase{640, 400, 3},
                                         OursCase{641, 33, 17}, OursCase{1024, 700, 256},
                                         OursCase{999, 9, 64}, OursCase{33, 1000, 128}));

TEST(Peers, OddBodyFromTheWriterDecodesWithExitStatusZero) {
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    // One plane of 16 pixels: each row packs to a literal block of 3 bytes, so the BODY is 9.
    vi::ImageDescriptor d;
    d.width = 16;
    d.height = 3;
    d.planes = 1;
    d.compression = 1;
    d.x_aspect = d.y_aspect = 1;
    vi::ColourMap map;
    map.entries = 2;
    map.colours = std::make_unique<std::uint8_t[]>(6);
    const std::uint8_t table[6] = {10, 20, 30, 200, 150, 100};
    std::copy(table, table + 6, map.colours.get());
    const std::uint8_t rows[3][2] = {{0x12, 0x34}, {0xFF, 0x00}, {0xA5, 0x3C}};

    io::MemoryOutputStream out;
    vi::WriterState state;
    vi::iff_write_header(out, state, d, map);
    for (const auto& row : rows) {
        vi::iff_write_row(out, state, d, row);
    }
    ASSERT_EQ(vi::iff_finish(out, state), 0);
    ASSERT_EQ(state.body_size % 2, 1u) << "the case needs an odd BODY";

    RgbImage want{16, 3, {}};
    for (const auto& row : rows) {
        for (int x = 0; x < 16; ++x) {
            const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
            want.rgb.insert(want.rgb.end(), table + 3 * bit, table + 3 * bit + 3);
        }
    }
    expect_peers_decode(out.bytes(), want);
}

} // namespace
