// ilbm2png and png2ilbm as the user runs them.

#include "io/memory_stream.h"
#include "tests/image/peer_support.h"
#include "tools/ilbm/picture.h"
#include "tools/ilbm/png_io.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>
#include <png.h>

namespace vi = viewer::image;
namespace ti = tools::ilbm;
using namespace image_test;

namespace {

const std::string ilbm2png = ILBM2PNG_PATH;
const std::string png2ilbm = PNG2ILBM_PATH;

void save_png(const std::string& path, const ti::IndexedPicture& picture) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    EXPECT_TRUE(ti::write_png(f, picture, error)) << error;
    std::fclose(f);
}

ti::IndexedPicture load_png(const std::string& path) {
    ti::IndexedPicture picture;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (f != nullptr) {
        std::string error;
        EXPECT_TRUE(ti::read_png(f, picture, error)) << error;
        std::fclose(f);
    }
    return picture;
}

// An RGB (not indexed) PNG, written with libpng's simplified interface.
void save_rgb_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(4 * 2 * 3, 0x80);
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

vi::ImageDescriptor header_of(const std::vector<std::uint8_t>& file, vi::ColourMap& map) {
    io::MemoryInputStream in(file);
    vi::ImageDescriptor d;
    EXPECT_EQ(vi::iff_read_header(in, d, map), 0);
    return d;
}

TEST(Converters, HelpGoesToStandardOutputWithStatusZero) {
    ScratchDir dir;
    for (const std::string& tool : {ilbm2png, png2ilbm}) {
        for (const char* option : {"-h", "--help"}) {
            const ProcessResult r = run(quoted(tool) + " " + option, dir);
            EXPECT_EQ(r.status, 0) << tool << " " << option;
            const std::string text(r.output.begin(), r.output.end());
            EXPECT_NE(text.find("Usage:"), std::string::npos) << tool << " " << option;
        }
        const ProcessResult bad = run(quoted(tool) + " --no-such-option", dir);
        EXPECT_EQ(bad.status, 1) << tool;
        EXPECT_NE(bad.errors.find("unknown option"), std::string::npos) << bad.errors;
    }
}

struct BadInput {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message; // part of what ilbm2png must say
};

TEST(Converters, Ilbm2pngRefusesWhatIsNotAPictureWithStatusOne) {
    ScratchDir dir;
    const ti::IndexedPicture picture = make_picture(64, 8, 16, 1);
    io::MemoryOutputStream good;
    std::string error;
    ASSERT_TRUE(ti::encode_picture(good, picture, error));
    std::vector<std::uint8_t> cut = good.bytes();
    cut.resize(cut.size() - 20);
    std::vector<std::uint8_t> deep = good.bytes();
    deep[28] = 24; // BMHD planes

    const std::vector<BadInput> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not an IFF ILBM"},
        {"empty", {}, "not an IFF ILBM"},
        {"cut inside the BODY", cut, "ends inside the picture data"},
        {"24 planes", deep, "24 bit planes"},
    };
    for (const BadInput& c : cases) {
        write_file(dir.file("bad.iff"), c.bytes);
        const ProcessResult r = run(quoted(ilbm2png) + " " + quoted(dir.file("bad.iff")) + " " +
                                        quoted(dir.file("out.png")),
                                    dir);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << ": " << r.errors;
        EXPECT_TRUE(r.output.empty()) << c.name;
    }
    const ProcessResult missing = run(quoted(ilbm2png) + " " + quoted(dir.file("none.iff")), dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find("none.iff"), std::string::npos) << missing.errors;
}

TEST(Converters, Png2ilbmRefusesAPngThatIsNotIndexedAndNamesPngquant) {
    ScratchDir dir;
    save_rgb_png(dir.file("rgb.png"));
    const ProcessResult r = run(quoted(png2ilbm) + " " + quoted(dir.file("rgb.png")), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("not indexed"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("pngquant"), std::string::npos) << r.errors;
    EXPECT_TRUE(r.output.empty());

    write_file(dir.file("junk.png"), {1, 2, 3});
    const ProcessResult junk = run(quoted(png2ilbm) + " " + quoted(dir.file("junk.png")), dir);
    EXPECT_EQ(junk.status, 1);
    EXPECT_FALSE(junk.errors.empty());
}

TEST(Converters, Png2ilbmUsesTheFewestPlanesAndAFullColourMap) {
    struct PlaneCase {
        std::size_t colours;
        unsigned planes;
    };
    ScratchDir dir;
    for (const PlaneCase c :
         {PlaneCase{1, 1}, {2, 1}, {3, 2}, {5, 3}, {15, 4}, {16, 4}, {17, 5}, {129, 8}, {256, 8}}) {
        const ti::IndexedPicture picture = make_picture(50, 3, c.colours, 9);
        save_png(dir.file("in.png"), picture);
        const ProcessResult r = run(quoted(png2ilbm) + " " + quoted(dir.file("in.png")), dir);
        ASSERT_EQ(r.status, 0) << c.colours << " colours: " << r.errors;
        vi::ColourMap map;
        const vi::ImageDescriptor d = header_of(r.output, map);
        EXPECT_EQ(d.planes, c.planes) << c.colours << " colours";
        EXPECT_EQ(d.compression, 1) << c.colours << " colours";
        ASSERT_EQ(map.entries, 1u << c.planes) << c.colours << " colours";
        for (std::size_t i = 0; i < map.entries; ++i) {
            const ti::Rgb want = i < picture.palette.size() ? picture.palette[i] : ti::Rgb{};
            const ti::Rgb got{map.colours[3 * i], map.colours[3 * i + 1], map.colours[3 * i + 2]};
            EXPECT_EQ(got, want) << c.colours << " colours, entry " << i;
        }
    }
}

TEST(Converters, FifteenColourPngDecodesInFfmpegAndIlbmtoppm) {
    REQUIRE_PROGRAM("ilbmtoppm");
    REQUIRE_PROGRAM("ffmpeg");
    ScratchDir dir;
    const ti::IndexedPicture picture = make_picture(321, 45, 15, 15);
    save_png(dir.file("in.png"), picture);
    const ProcessResult made =
        run(quoted(png2ilbm) + " " + quoted(dir.file("in.png")) + " " + quoted(dir.file("out.iff")),
            dir);
    ASSERT_EQ(made.status, 0) << made.errors;
    const RgbImage want = to_rgb(picture);

    const ProcessResult netpbm = run("ilbmtoppm " + quoted(dir.file("out.iff")), dir);
    EXPECT_EQ(netpbm.status, 0) << netpbm.errors;
    RgbImage got;
    ASSERT_TRUE(parse_ppm(netpbm.output, got));
    EXPECT_EQ(got.rgb, want.rgb) << first_difference(got, want);

    const ProcessResult ffmpeg = run("ffmpeg -v error -i " + quoted(dir.file("out.iff")) +
                                         " -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                                     dir);
    EXPECT_EQ(ffmpeg.status, 0) << ffmpeg.errors;
    EXPECT_EQ(ffmpeg.output, want.rgb) << ffmpeg.errors;
}

TEST(Converters, NetpbmPictureSurvivesIlbmToPngAndBackThroughPipes) {
    REQUIRE_PROGRAM("ppmtoilbm");
    REQUIRE_PROGRAM("ilbmtoppm");
    ScratchDir dir;
    const ti::IndexedPicture source = make_picture(641, 77, 32, 4);
    write_ppm(dir.file("source.ppm"), to_rgb(source));
    const ProcessResult made = run("ppmtoilbm -fixplanes 5 " + quoted(dir.file("source.ppm")) +
                                       " > " + quoted(dir.file("netpbm.iff")),
                                   dir);
    ASSERT_EQ(made.status, 0) << made.errors;

    // Standard input and output with "-" and with no names at all.
    const ProcessResult to_png = run(quoted(ilbm2png) + " - - < " + quoted(dir.file("netpbm.iff")) +
                                         " > " + quoted(dir.file("mid.png")),
                                     dir);
    ASSERT_EQ(to_png.status, 0) << to_png.errors;
    const ti::IndexedPicture mid = load_png(dir.file("mid.png"));
    EXPECT_EQ(mid.palette.size(), 32u);
    EXPECT_EQ(to_rgb(mid).rgb, to_rgb(source).rgb);

    const ProcessResult back = run(quoted(png2ilbm) + " < " + quoted(dir.file("mid.png")) + " | " +
                                       quoted(ilbm2png) + " --ppm",
                                   dir);
    ASSERT_EQ(back.status, 0) << back.errors;
    const ProcessResult reference = run("ilbmtoppm " + quoted(dir.file("netpbm.iff")), dir);
    ASSERT_EQ(reference.status, 0);
    EXPECT_EQ(back.output, reference.output) << "ilbm2png --ppm differs from ilbmtoppm";
}

TEST(Converters, Ilbm2pngGivesAGreyRampWithoutAColourMap) {
    ScratchDir dir;
    // 16 pixels, 2 planes, no CMAP: indices 0..3 in turn.
    vi::ImageDescriptor d;
    d.width = 16;
    d.height = 1;
    d.planes = 2;
    io::MemoryOutputStream out;
    vi::WriterState state;
    vi::iff_write_header(out, state, d, vi::ColourMap{});
    const std::uint8_t plane0[2] = {0x55, 0x55}, plane1[2] = {0x33, 0x33};
    vi::iff_write_row(out, state, d, plane0);
    vi::iff_write_row(out, state, d, plane1);
    vi::iff_finish(out, state);
    write_file(dir.file("grey.iff"), out.bytes());
    const ProcessResult r = run(quoted(ilbm2png) + " --ppm " + quoted(dir.file("grey.iff")), dir);
    ASSERT_EQ(r.status, 0) << r.errors;
    RgbImage got;
    ASSERT_TRUE(parse_ppm(r.output, got));
    const std::uint8_t ramp[4] = {0, 85, 170, 255};
    for (int x = 0; x < 16; ++x) {
        const int index = ((x % 2 == 1) ? 1 : 0) | ((x % 4 >= 2) ? 2 : 0);
        EXPECT_EQ(got.rgb[3 * x], ramp[index]) << "x " << x;
    }
}

} // namespace
