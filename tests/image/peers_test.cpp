// Our reader against netpbm's writer, and our writer against netpbm's and ffmpeg's readers,
// on pictures generated here.

#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "tests/image/peer_support.h"
#include "tools/ilbm/picture.h"
#include "tools/ilbm/png_io.h"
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

// GoogleTest finds this overload by the argument's type, so it must stay in the same namespace as
// NetpbmCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const NetpbmCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << ", " << c.planes << " planes, "
        << (c.compress ? "ByteRun1" : "uncompressed") << (c.mask ? ", mask plane" : "");
}

class NetpbmPictureTest : public testing::TestWithParam<NetpbmCase> {};

TEST_P(NetpbmPictureTest, DecodesToTheSamePixelsAsIlbmtoppm) {
    REQUIRE_PROGRAM("ppmtoilbm");
    REQUIRE_PROGRAM("ilbmtoppm");
    const NetpbmCase c = GetParam();
    ScratchDir dir;
    // The palette has as many colours as the planes can number, 16 for 4 planes. The seed depends
    // on the case, 320 * 31 + 4 = 9924 for instance, so the same case gets the same picture on
    // each run.
    const ti::IndexedPicture source =
        make_picture(c.width, c.height, std::size_t{1} << c.planes, c.width * 31 + c.planes);
    write_ppm(dir.file("source.ppm"), to_rgb(source));
    // The plane count is fixed because the converter sees only the colours that occur, and a
    // picture of 1 by 7 pixels has few of them.
    std::string options = "-fixplanes " + std::to_string(c.planes);
    if (!c.compress) {
        options += " -nocompress";
    }
    if (c.mask) {
        write_pbm_mask(dir.file("mask.pbm"), c.width, c.height);
        options += " -maskfile " + quoted(dir.file("mask.pbm"));
    }
    // The picture arrives on standard output, so it is at hand in memory for our reader and is
    // also saved as a file for ilbmtoppm.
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

    // A second stream over the same bytes, because header_in has already moved past the header.
    io::MemoryInputStream in(made.output);
    ti::IndexedPicture decoded;
    std::string error;
    ASSERT_TRUE(ti::decode_picture(in, decoded, error)) << error;
    // The comparison is made in RGB and not on indices: a PPM carries no palette, so ppmtoilbm is
    // free to number the colours in its own order.
    const RgbImage got = to_rgb(decoded);
    EXPECT_EQ(got.rgb, want.rgb) << first_difference(got, want);
    EXPECT_EQ(got.rgb, to_rgb(source).rgb) << "differs from the generated source";
    // The BODY is used up: at most its pad byte is left.
    EXPECT_LE(in.skip(1u << 20), 1u);
}

// Widths such as 1, 321 and 641 do not fill their last 16-bit word, so their plane rows end in
// unused bits: 321 pixels take 42 bytes. The mask cases add one more stored row per picture row,
// both packed and unpacked.
INSTANTIATE_TEST_SUITE_P(
    Peers, NetpbmPictureTest,
    testing::Values(NetpbmCase{1, 7, 1, true, false}, NetpbmCase{1, 1000, 8, true, false},
                    NetpbmCase{320, 200, 4, true, false}, NetpbmCase{320, 200, 4, false, false},
                    NetpbmCase{321, 13, 3, false, false}, NetpbmCase{321, 61, 2, true, true},
                    NetpbmCase{640, 480, 4, true, false}, NetpbmCase{640, 35, 5, true, true},
                    NetpbmCase{641, 37, 6, true, false}, NetpbmCase{641, 20, 7, false, true},
                    NetpbmCase{1024, 1000, 8, true, false}, NetpbmCase{1024, 3, 8, false, true}));

// The colour count is free here and need not be a power of two. 17 colours need a fifth plane that
// is hardly used, and 3 or 15 give a colour table of odd length, 9 or 45 bytes.
struct OursCase {
    std::uint32_t width, height;
    std::size_t colours;
};

void PrintTo(const OursCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << ", " << c.colours << " colours";
}

class OurPictureTest : public testing::TestWithParam<OursCase> {};

// Decodes `file` with ilbmtoppm (which must exit 0) and ffmpeg and compares with `want`.
void expect_peers_decode(const std::vector<std::uint8_t>& file, const RgbImage& want) {
    ScratchDir dir;
    write_file(dir.file("ours.iff"), file);
    const ProcessResult netpbm = run("ilbmtoppm " + quoted(dir.file("ours.iff")), dir);
    EXPECT_EQ(netpbm.status, 0) << netpbm.errors;
    RgbImage got;
    ASSERT_TRUE(parse_ppm(netpbm.output, got)) << netpbm.errors;
    EXPECT_EQ(got.rgb, want.rgb) << "ilbmtoppm: " << first_difference(got, want);

    // The raw rgb24 output has no header, so it can be compared directly with the expected raster;
    // a picture of another size shows as a different number of bytes.
    const ProcessResult ffmpeg = run("ffmpeg -v error -i " + quoted(dir.file("ours.iff")) +
                                         " -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                                     dir);
    EXPECT_EQ(ffmpeg.status, 0) << ffmpeg.errors;
    EXPECT_EQ(ffmpeg.output, want.rgb) << "ffmpeg: " << ffmpeg.errors;
}

TEST_P(OurPictureTest, DecodesInIlbmtoppmAndFfmpegToOurPixels) {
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

INSTANTIATE_TEST_SUITE_P(Peers, OurPictureTest,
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
    // Guards the purpose of the test: if the rows came to pack to an even length, the test would
    // pass without trying the pad byte.
    ASSERT_EQ(state.body_size % 2, 1u) << "the case needs an odd BODY";

    RgbImage want{16, 3, {}};
    for (const auto& row : rows) {
        for (int x = 0; x < 16; ++x) {
            // The leftmost pixel is the top bit of its byte. For x = 3 in the first row, 0x12
            // shifted right by 4 ends in a 1, so the pixel takes the second colour, 200 150 100.
            const int bit = (row[x / 8] >> (7 - x % 8)) & 1;
            want.rgb.insert(want.rgb.end(), table + 3 * bit, table + 3 * bit + 3);
        }
    }
    expect_peers_decode(out.bytes(), want);
}

} // namespace

// The forms beyond plain indexed pictures: HAM, deep, direct colour, EHB, PBM and transparency,
// from ppmtoilbm where it can write them and from our writer or by hand where it cannot.
namespace {

// The paths of our two converters are macros that the build must define as string literals.
const std::string ilbm2png = ILBM2PNG_PATH;
const std::string png2ilbm = PNG2ILBM_PATH;

// A smooth picture with a little noise: what HAM and deep pictures hold.
RgbImage photo(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    RgbImage image{width, height, {}};
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const int noise = static_cast<int>(rng() % 9) - 4;
            // The clamp keeps the noise from wrapping: at x = 0 a noise of -4 would otherwise
            // become 252.
            image.rgb.push_back(static_cast<std::uint8_t>(
                std::clamp<int>(static_cast<int>(x * 255 / width) + noise, 0, 255)));
            image.rgb.push_back(static_cast<std::uint8_t>(y * 255 / height));
            image.rgb.push_back(static_cast<std::uint8_t>((x * 2 + y * 3) % 256));
        }
    }
    return image;
}

// The largest difference of any channel, or 256 when the sizes differ.
int max_difference(const RgbImage& a, const RgbImage& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) {
        // No two bytes differ by more than 255, so 256 fails every limit the cases set.
        return 256;
    }
    int most = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        most = std::max(most, std::abs(int{a.rgb[i]} - int{b.rgb[i]}));
    }
    return most;
}

// Our decode must succeed, but a peer may be unable to read a form. The two flags record that, and
// expect_referees fails only when the case needs that peer.
struct Decodes {
    RgbImage ours, netpbm, ffmpeg;
    bool netpbm_ok = false, ffmpeg_ok = false;
};

// The file as ilbm2png --ppm, ilbmtoppm (at 8 bits) and ffmpeg decode it.
Decodes decode_all(const std::string& file, const ScratchDir& dir) {
    Decodes d;
    const ProcessResult ours = run(quoted(ilbm2png) + " --ppm " + quoted(file), dir);
    EXPECT_EQ(ours.status, 0) << ours.errors;
    EXPECT_TRUE(parse_ppm(ours.output, d.ours)) << ours.errors;
    // pamdepth brings the samples to the range of 0 to 255, the only one parse_ppm accepts. The
    // steps are joined with && and a file because the status of a pipe would be that of its last
    // program, which hides a failure of ilbmtoppm.
    const ProcessResult netpbm =
        run("ilbmtoppm " + quoted(file) + " > " + quoted(dir.file("netpbm.ppm")) +
                " && pamdepth 255 " + quoted(dir.file("netpbm.ppm")),
            dir);
    d.netpbm_ok = netpbm.status == 0 && parse_ppm(netpbm.output, d.netpbm);
    const ProcessResult ffmpeg = run(
        "ffmpeg -v error -i " + quoted(file) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -", dir);
    d.ffmpeg_ok = ffmpeg.status == 0 && !ffmpeg.output.empty();
    // Raw video does not tell its size, so ours is assumed. If ffmpeg made another number of
    // pixels, the raster lengths differ and max_difference gives 256.
    d.ffmpeg = {d.ours.width, d.ours.height, ffmpeg.output};
    return d;
}

// ffmpeg's alpha of every pixel.
std::vector<std::uint8_t> ffmpeg_alpha(const std::string& file, const ScratchDir& dir) {
    const ProcessResult r =
        run("ffmpeg -v error -i " + quoted(file) + " -frames:v 1 -f rawvideo -pix_fmt rgba -", dir);
    EXPECT_EQ(r.status, 0) << r.errors;
    std::vector<std::uint8_t> alpha;
    // Each pixel is four bytes, R, G, B and A, so the alpha values stand at 3, 7, 11 and so on.
    for (std::size_t i = 3; i < r.output.size(); i += 4) {
        alpha.push_back(r.output[i]);
    }
    return alpha;
}

// Our alpha of every pixel, from the PNG ilbm2png writes.
std::vector<std::uint8_t> our_alpha(const std::string& file, const ScratchDir& dir) {
    const ProcessResult r = run(quoted(ilbm2png) + " " + quoted(file), dir);
    EXPECT_EQ(r.status, 0) << r.errors;
    ti::Picture p;
    std::string error;
    EXPECT_TRUE(ti::read_png(r.output, p, error)) << error;
    std::vector<std::uint8_t> alpha;
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
        if (p.format == ti::PixelFormat::rgba) {
            alpha.push_back(p.pixels[4 * i + 3]);
        } else if (p.format == ti::PixelFormat::indexed) {
            // A PNG may list alpha for the first palette entries only; the entries past the end of
            // that list are opaque.
            alpha.push_back(p.pixels[i] < p.alpha.size() ? p.alpha[p.pixels[i]] : 255);
        } else {
            alpha.push_back(255);
        }
    }
    return alpha;
}

// Which peer our decode must equal exactly, and how far the other may be.
enum class Referee { both, netpbm, ffmpeg };

struct FormCase {
    const char* name;
    const char* ppmtoilbm; // options
    Referee exact;
    // A negative value means that the other peer is not looked at, not even for whether it can
    // read the file. With Referee::both it is not used.
    int other_within; // the other peer's largest difference allowed
    // Loosens the comparison with ilbmtoppm only; where ffmpeg is the exact referee, its pixels
    // must be equal.
    int exact_within = 0;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

// The first two blocks check the exact referee or both, and the last two check the other peer when
// a limit is given. For HAM6 with ffmpeg and 15, ffmpeg must match fully, and ilbmtoppm must read
// the file and stay within 15.
void expect_referees(const Decodes& d, Referee exact, int other_within, const char* name,
                     int exact_within = 0) {
    if (exact != Referee::ffmpeg) {
        ASSERT_TRUE(d.netpbm_ok) << name;
        EXPECT_LE(max_difference(d.ours, d.netpbm), exact_within)
            << name << ": ilbmtoppm " << first_difference(d.ours, d.netpbm);
    }
    if (exact != Referee::netpbm) {
        ASSERT_TRUE(d.ffmpeg_ok) << name;
        EXPECT_EQ(max_difference(d.ours, d.ffmpeg), 0)
            << name << ": ffmpeg " << first_difference(d.ours, d.ffmpeg);
    }
    if (exact == Referee::netpbm && other_within >= 0) {
        ASSERT_TRUE(d.ffmpeg_ok) << name;
        EXPECT_LE(max_difference(d.ours, d.ffmpeg), other_within) << name << ": ffmpeg";
    }
    if (exact == Referee::ffmpeg && other_within >= 0) {
        ASSERT_TRUE(d.netpbm_ok) << name;
        EXPECT_LE(max_difference(d.ours, d.netpbm), other_within) << name << ": ilbmtoppm";
    }
}

class NetpbmFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(NetpbmFormTest, DecodesAsTheHardwareRuleAndItsPeerSay) {
    REQUIRE_PROGRAM("ppmtoilbm");
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    const FormCase c = GetParam();
    ScratchDir dir;
    // 203 is not a multiple of 16, so each form is also tried with plane rows that end in unused
    // bits.
    write_ppm(dir.file("source.ppm"), photo(203, 61, 3));
    const ProcessResult made =
        run(std::string("ppmtoilbm ") + c.ppmtoilbm + " " + quoted(dir.file("source.ppm")) + " > " +
                quoted(dir.file("p.iff")),
            dir);
    ASSERT_EQ(made.status, 0) << made.errors;
    expect_referees(decode_all(dir.file("p.iff"), dir), c.exact, c.other_within, c.name,
                    c.exact_within);
}

// HAM6: ffmpeg's repeated bits and colour-0 start; ilbmtoppm keeps the old low bits (<= 15
// apart). HAM8: ilbmtoppm's kept low bits (its black start is colour 0 here); ffmpeg repeats
// the top bits (<= 3 apart). ffmpeg does not read DCOL; for unequal bit counts ilbmtoppm
// scales each component through the widest one's range, truncating, which lands up to 2 from
// the rounded value.
INSTANTIATE_TEST_SUITE_P(
    Peers, NetpbmFormTest,
    testing::Values(FormCase{"HAM6", "-ham6", Referee::ffmpeg, 15},
                    FormCase{"HAM8", "-ham8", Referee::netpbm, 3},
                    FormCase{"HAM8 uncompressed", "-ham8 -nocompress", Referee::netpbm, 3},
                    FormCase{"24-bit deep", "-24force", Referee::both, -1},
                    FormCase{"direct colour 5:5:5", "-dcbits 5 5 5 -dcforce", Referee::netpbm, -1},
                    FormCase{"direct colour 4:6:3", "-dcbits 4 6 3 -dcforce", Referee::netpbm, -1,
                             2}));

// see_through gives the source an alpha channel, which ends up as a mask plane or as 8 further
// planes depending on the options.
struct OurFormCase {
    const char* name;
    const char* options;
    bool see_through;
    Referee exact;
    int other_within;
    bool ffmpeg_alpha; // ffmpeg reads the alpha of this form
};

void PrintTo(const OurFormCase& c, std::ostream* os) {
    *os << c.name;
}

class OurFormTest : public testing::TestWithParam<OurFormCase> {};

TEST_P(OurFormTest, DecodesInTheReadersToThePixelsMeant) {
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    const OurFormCase c = GetParam();
    ScratchDir dir;
    RgbImage source = photo(190, 47, 11);
    if (std::string(c.options) == "--mask") {
        // An indexed picture: 64 colours.
        for (std::uint8_t& v : source.rgb) {
            // Keeps the top two bits, which leaves the four levels 0, 64, 128 and 192 per channel
            // and so at most 4 * 4 * 4 colours.
            v &= 0xC0;
        }
    }
    ti::Picture p;
    p.width = source.width;
    p.height = source.height;
    p.format = c.see_through ? ti::PixelFormat::rgba : ti::PixelFormat::rgb;
    for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
        p.pixels.insert(p.pixels.end(), source.rgb.begin() + 3 * i, source.rgb.begin() + 3 * i + 3);
        if (c.see_through) {
            // Alpha is either 0 or 255 because a mask plane has one bit per pixel. As 190 is not a
            // multiple of 11, the clear pixels shift from row to row and do not form columns.
            p.pixels.push_back(i % 11 == 0 ? 0 : 255);
        }
    }
    std::FILE* f = std::fopen(dir.file("in.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(ti::write_png(f, p, error)) << error;
    // Closed before the converter starts, since the end of the PNG may still be in the buffer of
    // f.
    std::fclose(f);
    const ProcessResult made = run(quoted(png2ilbm) + " " + c.options + " " +
                                       quoted(dir.file("in.png")) + " " + quoted(dir.file("o.iff")),
                                   dir);
    ASSERT_EQ(made.status, 0) << made.errors;
    const Decodes d = decode_all(dir.file("o.iff"), dir);
    // Deep pictures keep every channel in full, so the source itself must come back, even the
    // colours under clear pixels. HAM only approximates it, so there the readers are compared with
    // each other alone.
    if (std::string(c.options).find("--deep") != std::string::npos) {
        EXPECT_EQ(max_difference(d.ours, source), 0) << c.name << ": not the source";
    }
    if (c.exact == Referee::ffmpeg && c.other_within < 0) {
        // 32 planes: ilbmtoppm cannot read them; ffmpeg's alpha must be ours.
        ASSERT_TRUE(d.ffmpeg_ok);
        EXPECT_EQ(max_difference(d.ours, d.ffmpeg), 0) << c.name;
    } else {
        expect_referees(d, c.exact, c.other_within, c.name);
    }
    if (c.see_through && c.ffmpeg_alpha) {
        // Pixels alone would not show a lost mask, because the RGB rasters compared above carry no
        // alpha.
        EXPECT_EQ(our_alpha(dir.file("o.iff"), dir), ffmpeg_alpha(dir.file("o.iff"), dir))
            << c.name << ": alpha";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, OurFormTest,
    // ffmpeg refuses 24 planes with a mask ("too large for palette") and shows HAM's mask
    // as opaque; ilbmtoppm cannot read 32 planes.
    testing::Values(
        OurFormCase{"HAM6", "--ham6", false, Referee::ffmpeg, 15, false},
        OurFormCase{"HAM8", "--ham8", false, Referee::netpbm, 3, false},
        OurFormCase{"24-bit deep", "--deep", false, Referee::both, -1, false},
        OurFormCase{"24-bit deep with a mask plane", "--deep --mask", true, Referee::netpbm, -1,
                    false},
        OurFormCase{"32-bit deep", "--deep", true, Referee::ffmpeg, -1, true},
        OurFormCase{"HAM8 with a mask plane", "--ham8 --mask", true, Referee::netpbm, 3, false},
        OurFormCase{"indexed with a mask plane", "--mask", true, Referee::both, -1, true}));

// Uncompressed plane rows of chunky values, for the hand-made files below.
image_test::Bytes planar(const std::vector<std::uint8_t>& values, std::uint32_t width,
                         std::uint32_t height, unsigned planes) {
    // Rows are rounded up to whole 16-bit words: 50 pixels take 4 words, which is 8 bytes.
    const std::uint32_t row_bytes = (width + 15) / 16 * 2;
    image_test::Bytes out;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (unsigned p = 0; p < planes; ++p) {
            image_test::Bytes row(row_bytes, 0);
            for (std::uint32_t x = 0; x < width; ++x) {
                if ((values[std::size_t{y} * width + x] >> p) & 1) {
                    row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
                }
            }
            image_test::append(out, row);
        }
    }
    return out;
}

// The values wrap at 256. As 37 is odd, 256 entries still get 256 different reds, so a wrong index
// always shows as a wrong colour.
image_test::Bytes colour_chunk(std::size_t entries) {
    image_test::Bytes data;
    for (std::size_t i = 0; i < entries; ++i) {
        data.insert(data.end(),
                    {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 5 + 9),
                     static_cast<std::uint8_t>(255 - i * 3)});
    }
    return image_test::chunk("CMAP", data);
}

TEST(Peers, ExtraHalfBriteFollowsTheHardwareAsFfmpegDoes) {
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    ScratchDir dir;
    const std::uint32_t width = 64, height = 20;
    std::vector<std::uint8_t> values(std::size_t{width} * height);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // 13 is odd, so each row of 64 pixels holds all 64 indices once, and i / 64 moves them
        // along by one per row. Indices from 32 up are the half-bright ones: 37 stands for colour
        // 5 at half brightness.
        values[i] = static_cast<std::uint8_t>((i * 13 + i / 64) % 64);
    }
    // 0x80 in the CAMG mode word is the Amiga's extra half-brite flag; without it six planes would
    // be plain indices into 64 colours.
    const image_test::Bytes camg = {0, 0, 0, 0x80};
    for (const std::size_t entries : {std::size_t{32}, std::size_t{64}}) {
        // Compression is 0 in this header, which must agree with planar, since that packs nothing.
        const image_test::Bytes file =
            image_test::form("ILBM", {image_test::bmhd({width, height, 6, 0, 0}),
                                      image_test::chunk("CAMG", camg), colour_chunk(entries),
                                      image_test::chunk("BODY", planar(values, width, height, 6))});
        write_file(dir.file("ehb.iff"), file);
        // With 32 entries every reader agrees; with 64 only ffmpeg keeps to the hardware.
        expect_referees(decode_all(dir.file("ehb.iff"), dir),
                        entries == 32 ? Referee::both : Referee::ffmpeg, -1,
                        entries == 32 ? "EHB, 32 entries" : "EHB, 64 entries");
    }
}

TEST(Peers, PbmPicturesDecodeAsThePeersThatReadThemRight) {
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    ScratchDir dir;
    for (const std::uint32_t width : {40u, 41u}) {
        // Rows of a PBM body are padded to an even length: a width of 41 gives 42 bytes, and 40
        // stays 40.
        const std::uint32_t height = 9, row = (width + 1) & ~1u;
        image_test::Bytes raw;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < row; ++x) {
                // One byte per pixel and no planes; the 8 given to bmhd below is the depth of that
                // byte.
                raw.push_back(x < width ? static_cast<std::uint8_t>((x * 7 + y * 3) % 256) : 0);
            }
        }
        const image_test::Bytes file = image_test::form(
            "PBM ", {image_test::bmhd({static_cast<std::uint16_t>(width),
                                       static_cast<std::uint16_t>(height), 8, 0, 0}),
                     colour_chunk(256), image_test::chunk("BODY", raw)});
        write_file(dir.file("p.iff"), file);
        // An odd width pads its rows, which ilbmtoppm does not know.
        expect_referees(decode_all(dir.file("p.iff"), dir),
                        width % 2 == 0 ? Referee::both : Referee::ffmpeg, -1,
                        width % 2 == 0 ? "PBM, even width" : "PBM, odd width");
    }
}

TEST(Peers, TransparentColourIsTheAlphaFfmpegGives) {
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    ScratchDir dir;
    const std::uint32_t width = 50, height = 6;
    std::vector<std::uint8_t> values(std::size_t{width} * height);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<std::uint8_t>((i * 5 + i / 7) % 16);
    }
    // The bare header data is fetched so that two of its bytes can be changed before chunk wraps
    // them. Masking 2 says that one colour is transparent, and bytes 12 and 13 hold its number
    // with the high byte first.
    image_test::Bytes header = image_test::bmhd_data({width, height, 4, 2, 0});
    header[12] = 0;
    header[13] = 5; // transparent colour 5
    const image_test::Bytes file =
        image_test::form("ILBM", {image_test::chunk("BMHD", header), colour_chunk(16),
                                  image_test::chunk("BODY", planar(values, width, height, 4))});
    write_file(dir.file("t.iff"), file);
    expect_referees(decode_all(dir.file("t.iff"), dir), Referee::both, -1, "transparent colour");
    const std::vector<std::uint8_t> alpha = our_alpha(dir.file("t.iff"), dir);
    EXPECT_EQ(alpha, ffmpeg_alpha(dir.file("t.iff"), dir));
    // Agreement with ffmpeg would also hold if both made everything opaque, so the clear pixels
    // are counted against the pixels of value 5.
    EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0),
              std::count(values.begin(), values.end(), 5));
}

} // namespace
