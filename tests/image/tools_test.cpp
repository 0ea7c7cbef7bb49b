// ilbm2png and png2ilbm as the user runs them.

#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "tests/image/peer_support.h"
#include "tools/ilbm/ilbm_file.h"
#include "tools/ilbm/picture.h"
#include "tools/ilbm/png_io.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace vi = viewer::image;
namespace ti = tools::ilbm;
using namespace image_test;

namespace {

// The build supplies both paths as macros; the tests start the finished programs as separate
// processes and judge them by status, output and errors.
const std::string ilbm2png = ILBM2PNG_PATH;
const std::string png2ilbm = PNG2ILBM_PATH;

// The function returns void because ASSERT_NE needs that. A failed assertion leaves only this
// helper, and the calling test goes on.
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
    // A function that returns a value cannot use the ASSERT macros, so a file that does not open
    // is recorded as a failure and an empty picture is returned.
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
    // libpng's simplified interface requires the version to be set and the rest of the structure
    // to be zeroed before use.
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    // Every byte is the same, so the file is true colour in form but holds a single colour.
    std::vector<std::uint8_t> rgb(4 * 2 * 3, 0x80);
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

// A gradient of many colours, with every seventh pixel see-through when asked.
ti::Picture gradient(std::uint32_t width, std::uint32_t height, bool see_through) {
    ti::Picture p;
    p.width = width;
    p.height = height;
    p.format = see_through ? ti::PixelFormat::rgba : ti::PixelFormat::rgb;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Up to 255 pixels each way, red differs from column to column and green from row to
            // row, so no two pixels share a colour. At 40 x 40 that gives 1600 colours.
            p.pixels.insert(p.pixels.end(), {static_cast<std::uint8_t>(x * 255 / width),
                                             static_cast<std::uint8_t>(y * 255 / height),
                                             static_cast<std::uint8_t>((x * y) & 0xFF)});
            if (see_through) {
                // Alpha is either 0 or 255, nothing between, so a one-bit mask can hold it without
                // loss. Pixels (0, 0), (7, 0) and (1, 6) are among the see-through ones.
                p.pixels.push_back((x + y) % 7 == 0 ? 0 : 255);
            }
        }
    }
    return p;
}

// Does for a ti::Picture what save_png does for an IndexedPicture, which lets tests store true
// colour, alpha and texts too.
void save_picture(const std::string& path, const ti::Picture& picture) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    EXPECT_TRUE(ti::write_png(f, picture, error)) << error;
    std::fclose(f);
}

void save_rgba_png(const std::string& path, std::uint32_t width, std::uint32_t height,
                   bool see_through) {
    save_picture(path, gradient(width, height, see_through));
}

// Reads from memory, so that a tool's captured standard output can be checked without a file
// between. The picture keeps the pixel format the PNG was read as.
ti::Picture load_any_png(const std::vector<std::uint8_t>& bytes) {
    ti::Picture picture;
    std::string error;
    EXPECT_TRUE(ti::read_png(bytes, picture, error)) << error;
    return picture;
}

// Parses only as far as the header and fills the caller's map. The stream ends with this function,
// so rows cannot be read on from here.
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
        // An unknown option must be told apart from a request for help: status 1, with the
        // explanation on the error stream.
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
    // One good file is the base for the damaged ones, so each case differs from a readable picture
    // in a single respect.
    ASSERT_TRUE(ti::encode_picture(good, picture, error));
    std::vector<std::uint8_t> cut = good.bytes();
    // Only the tail goes; the chunk lengths written earlier still promise the full BODY, so the
    // reader runs out of data partway through.
    cut.resize(cut.size() - 20);
    std::vector<std::uint8_t> twenty = good.bytes();
    // The FORM header takes 12 bytes and the BMHD chunk header 8, so the BMHD data starts at 20.
    // The plane count is its byte 8, at offset 28, and the compression its byte 10, at offset 30.
    twenty[28] = 20; // BMHD planes: no form has 20 planes
    std::vector<std::uint8_t> packed = good.bytes();
    packed[30] = 2; // BMHD compression

    const std::vector<BadInput> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not an IFF ILBM"},
        {"empty", {}, "not an IFF ILBM"},
        {"cut inside the BODY", cut, "ends inside the picture data"},
        {"20 planes", twenty, "20 bit planes"},
        {"compression 2", packed, "unknown compression 2"},
    };
    for (const BadInput& c : cases) {
        write_file(dir.file("bad.iff"), c.bytes);
        const ProcessResult r = run(quoted(ilbm2png) + " " + quoted(dir.file("bad.iff")) + " " +
                                        quoted(dir.file("out.png")),
                                    dir);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << ": " << r.errors;
        // An output file was named, so nothing may appear on standard output, not even for a
        // refused input.
        EXPECT_TRUE(r.output.empty()) << c.name;
    }
    const ProcessResult missing = run(quoted(ilbm2png) + " " + quoted(dir.file("none.iff")), dir);
    EXPECT_EQ(missing.status, 1);
    // The message must carry the file's name, so the user can see which argument was wrong.
    EXPECT_NE(missing.errors.find("none.iff"), std::string::npos) << missing.errors;
}

TEST(Converters, Png2ilbmRefusesTrueColourBeyond256ColoursAndNamesTheForms) {
    ScratchDir dir;
    // 4x2 of one grey: true colour, but few colours, is stored indexed.
    save_rgb_png(dir.file("rgb.png"));
    const ProcessResult few = run(quoted(png2ilbm) + " " + quoted(dir.file("rgb.png")), dir);
    ASSERT_EQ(few.status, 0) << few.errors;
    vi::ColourMap map;
    // One colour would need no bits at all, but the picture still gets one plane.
    EXPECT_EQ(header_of(few.output, map).planes, 1);

    // 1600 different colours are far beyond what a palette of 256 can hold, and no option says
    // which other form to use.
    save_rgba_png(dir.file("many.png"), 40, 40, false);
    const ProcessResult r = run(quoted(png2ilbm) + " " + quoted(dir.file("many.png")), dir);
    EXPECT_EQ(r.status, 1);
    // The refusal has to offer each way out by name: the three options for other forms, and a
    // program that reduces the colours.
    for (const char* named : {"more than 256 colours", "--deep", "--ham6", "--ham8", "pngquant"}) {
        EXPECT_NE(r.errors.find(named), std::string::npos) << named << ": " << r.errors;
    }
    // With no output name the picture would go to standard output, so a refusal must leave that
    // empty or a pipe would receive a broken file.
    EXPECT_TRUE(r.output.empty());

    write_file(dir.file("junk.png"), {1, 2, 3});
    const ProcessResult junk = run(quoted(png2ilbm) + " " + quoted(dir.file("junk.png")), dir);
    EXPECT_EQ(junk.status, 1);
    EXPECT_FALSE(junk.errors.empty());
}

TEST(Converters, Png2ilbmUsesTheFewestPlanesAndAFullColourMap) {
    // The expected count is the smallest number of planes, at least one, whose power of two
    // reaches the number of colours: 16 colours fit in 4 planes, 17 need 5, and 129 already need
    // 8.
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
        // Beyond the viewer's 16 colours the file is still written, with a word on how to
        // reduce the picture.
        EXPECT_EQ(r.errors.find("pngquant 16") != std::string::npos, c.planes > 4)
            << c.colours << " colours: " << r.errors;
        // The map is filled up to the power of two: 3 colours in 2 planes give 4 entries. The loop
        // below compares the last one with a default Rgb, since the palette has nothing for it.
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
    // A width of 321 is no multiple of 16, so each plane row is padded, from 41 bytes to 42. A
    // decoder that disagreed about the padding would shear the picture.
    const ti::IndexedPicture picture = make_picture(321, 45, 15, 15);
    save_png(dir.file("in.png"), picture);
    const ProcessResult made =
        run(quoted(png2ilbm) + " " + quoted(dir.file("in.png")) + " " + quoted(dir.file("out.iff")),
            dir);
    ASSERT_EQ(made.status, 0) << made.errors;
    // Both outside decoders are compared with the source picture's own colours and not with each
    // other, so an error they shared would still show.
    const RgbImage want = to_rgb(picture);

    const ProcessResult netpbm = run("ilbmtoppm " + quoted(dir.file("out.iff")), dir);
    EXPECT_EQ(netpbm.status, 0) << netpbm.errors;
    RgbImage got;
    ASSERT_TRUE(parse_ppm(netpbm.output, got));
    EXPECT_EQ(got.rgb, want.rgb) << first_difference(got, want);

    // Raw rgb24 output has no header and no row padding, so it can be compared byte for byte: 321
    // * 45 * 3 = 43335 bytes. The error log level keeps ordinary chatter out of the message.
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
    // 32 colours fill the 5 planes exactly, and 641 pixels again leave a partly used 16-bit word
    // at the end of each row.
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
    // Colours are compared, not indices: the picture went through a PPM, which has no palette, so
    // the order of the entries may differ from the source.
    EXPECT_EQ(to_rgb(mid).rgb, to_rgb(source).rgb);

    // Here neither tool is given a file name, so both fall back to standard input and output. The
    // status of a shell pipeline is that of its last command, ilbm2png.
    const ProcessResult back = run(quoted(png2ilbm) + " < " + quoted(dir.file("mid.png")) + " | " +
                                       quoted(ilbm2png) + " --ppm",
                                   dir);
    ASSERT_EQ(back.status, 0) << back.errors;
    const ProcessResult reference = run("ilbmtoppm " + quoted(dir.file("netpbm.iff")), dir);
    ASSERT_EQ(reference.status, 0);
    // Whole PPM files are compared, header included, so the output must match ilbmtoppm in layout
    // as well as in pixels.
    EXPECT_EQ(back.output, reference.output) << "ilbm2png --ppm differs from ilbmtoppm";
}

TEST(Converters, Ilbm2pngGivesThePcColoursOrAGreyRampWithoutAColourMap) {
    struct NoMapCase {
        std::uint8_t planes;
    };
    ScratchDir dir;
    // 16 pixels without a CMAP: indices 0..3 in turn. Up to 4 planes the picture shows in the
    // PC's standard colours as the viewer shows it; more planes are a grey ramp.
    for (const NoMapCase& c : {NoMapCase{2}, NoMapCase{4}, NoMapCase{5}}) {
        // Only the size and the plane count are set; every other field keeps its default, which
        // must suit both the writer and the reader.
        vi::ImageDescriptor d;
        d.width = 16;
        d.height = 1;
        d.planes = c.planes;
        io::MemoryOutputStream out;
        vi::WriterState state;
        vi::iff_write_header(out, state, d, vi::ColourMap{});
        // The leftmost pixel is the highest bit. 0x55 sets every odd pixel and 0x33 the last two
        // of every four, so the planes together count 0, 1, 2, 3 across the row.
        const std::uint8_t plane0[2] = {0x55, 0x55}, plane1[2] = {0x33, 0x33}, zero[2] = {0, 0};
        // A single picture row takes one call for each plane, lowest bit first. Swapping these two
        // calls would exchange indices 1 and 2.
        vi::iff_write_row(out, state, d, plane0);
        vi::iff_write_row(out, state, d, plane1);
        // The higher planes stay zero, so the indices are the same in each case and only the
        // choice of colours depends on the plane count.
        for (unsigned p = 2; p < c.planes; ++p) {
            vi::iff_write_row(out, state, d, zero);
        }
        // The file is complete only after this call, so it must come after the last row and before
        // the bytes are taken.
        vi::iff_finish(out, state);
        write_file(dir.file("nomap.iff"), out.bytes());
        const ProcessResult r =
            run(quoted(ilbm2png) + " --ppm " + quoted(dir.file("nomap.iff")), dir);
        ASSERT_EQ(r.status, 0) << r.errors;
        RgbImage got;
        ASSERT_TRUE(parse_ppm(r.output, got));
        // The standard colours 0-3: black, blue, green, cyan; the grey ramp of 32 steps.
        const std::uint8_t pc[4][3] = {{0, 0, 0}, {0, 0, 0xAA}, {0, 0xAA, 0}, {0, 0xAA, 0xAA}};
        for (int x = 0; x < 16; ++x) {
            // Rebuilds the index from the bit patterns above: x = 6 is even and 6 % 4 is 2, which
            // gives index 2.
            const int index = ((x % 2 == 1) ? 1 : 0) | ((x % 4 >= 2) ? 2 : 0);
            for (int k = 0; k < 3; ++k) {
                // With 5 planes the ramp runs from 0 to 31, and whole-number division makes
                // indices 0 to 3 the greys 0, 8, 16 and 24.
                const int want = c.planes <= 4 ? pc[index][k] : index * 255 / 31;
                EXPECT_EQ(got.rgb[3 * x + k], want)
                    << int{c.planes} << " planes, x " << x << ", channel " << k;
            }
        }
    }
}

} // namespace

namespace {

TEST(Converters, Png2ilbmWritesTheFormAskedAndIlbm2pngReadsItBack) {
    // The plane count is the one the header must state. Alpha adds 8 planes in the plain deep
    // form, 24 to 32, while a mask is announced by the masking field alone and leaves the count at
    // 24.
    struct FormCase {
        const char* options;
        bool see_through;
        unsigned planes;
        std::uint8_t masking;
        bool ham;
        ti::PixelFormat back; // what ilbm2png makes of it
        bool exact;           // the pixels come back as they were
    };
    ScratchDir dir;
    // The HAM cases are not exact, because HAM changes at most one colour component from one pixel
    // to the next and so can only approximate a free gradient.
    const std::vector<FormCase> cases = {
        {"--deep", false, 24, 0, false, ti::PixelFormat::rgb, true},
        {"--deep", true, 32, 0, false, ti::PixelFormat::rgba, true},
        {"--deep --mask", true, 24, 1, false, ti::PixelFormat::rgba, true},
        {"--ham6", false, 6, 0, true, ti::PixelFormat::rgb, false},
        {"--ham8 --mask", true, 8, 1, true, ti::PixelFormat::rgba, false},
    };
    for (const FormCase& c : cases) {
        const ti::Picture source = gradient(77, 23, c.see_through);
        save_picture(dir.file("in.png"), source);
        const ProcessResult made =
            run(quoted(png2ilbm) + " " + c.options + " " + quoted(dir.file("in.png")) + " " +
                    quoted(dir.file("out.iff")),
                dir);
        ASSERT_EQ(made.status, 0) << c.options << ": " << made.errors;
        const std::vector<std::uint8_t> file = read_file(dir.file("out.iff"));
        ti::IlbmFile parsed;
        std::string error;
        ASSERT_TRUE(ti::parse_ilbm(file, parsed, error)) << error;
        EXPECT_EQ(parsed.bmhd->planes, c.planes) << c.options;
        EXPECT_EQ(parsed.bmhd->masking, c.masking) << c.options;
        // A file without a CAMG counts as mode 0. Comparing the whole value also means that a HAM
        // file may carry no other mode bits.
        EXPECT_EQ(parsed.camg.value_or(0) == ti::camg_ham, c.ham) << c.options;

        const ProcessResult back = run(quoted(ilbm2png) + " " + quoted(dir.file("out.iff")), dir);
        ASSERT_EQ(back.status, 0) << c.options << ": " << back.errors;
        const ti::Picture got = load_any_png(back.output);
        EXPECT_EQ(got.format, c.back) << c.options;
        if (c.exact) {
            EXPECT_TRUE(got.pixels == source.pixels) << c.options;
        }
        // This check holds for HAM as well: colours may shift there, but a mask must bring back
        // each alpha value as it was. Alpha is the fourth byte of a pixel, so pixel 7 has it at
        // byte 31.
        if (c.masking == 1) {
            for (std::size_t i = 0; i < std::size_t{got.width} * got.height; ++i) {
                ASSERT_EQ(got.pixels[4 * i + 3], source.pixels[4 * i + 3])
                    << c.options << ": alpha of pixel " << i;
            }
        }
    }
    // The input is the PNG left by the last case of the loop, a readable picture, so only the two
    // conflicting options can cause the refusal.
    const ProcessResult both =
        run(quoted(png2ilbm) + " --ham6 --deep " + quoted(dir.file("in.png")), dir);
    EXPECT_EQ(both.status, 1);
    EXPECT_NE(both.errors.find("exclude each other"), std::string::npos) << both.errors;
}

TEST(Converters, TransparentPaletteEntryBecomesTheTransparentColourAndBack) {
    ScratchDir dir;
    ti::Picture p;
    p.width = 9;
    p.height = 3;
    p.format = ti::PixelFormat::indexed;
    p.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // The alpha list runs parallel to the palette, so entry 1 is the see-through one.
    p.alpha = {255, 0, 255};
    for (std::uint32_t i = 0; i < 27; ++i) {
        // The 27 pixels of the 9 x 3 picture go through the three entries in turn, so the
        // transparent one is used in every row.
        p.pixels.push_back(static_cast<std::uint8_t>(i % 3));
    }
    save_picture(dir.file("in.png"), p);
    const ProcessResult made = run(quoted(png2ilbm) + " " + quoted(dir.file("in.png")), dir);
    ASSERT_EQ(made.status, 0) << made.errors;
    vi::ColourMap map;
    const vi::ImageDescriptor d = header_of(made.output, map);
    // Masking 2 means that one colour number stands for transparent, so no mask plane is needed.
    // The number must be that of the palette entry whose alpha was 0.
    EXPECT_EQ(d.masking, 2);
    EXPECT_EQ(d.transparent_colour, 1);

    write_file(dir.file("t.iff"), made.output);
    const ProcessResult back = run(quoted(ilbm2png) + " " + quoted(dir.file("t.iff")), dir);
    ASSERT_EQ(back.status, 0) << back.errors;
    const ti::Picture got = load_any_png(back.output);
    ASSERT_EQ(got.format, ti::PixelFormat::indexed);
    // The indices must come back unchanged, not just the colours: the transparent colour is named
    // by its index, and renumbering would move it.
    EXPECT_EQ(got.pixels, p.pixels);
    // A PNG may leave out the alpha of opaque entries at the end of the palette, so two values are
    // enough here even though there are three colours.
    ASSERT_GE(got.alpha.size(), 2u);
    EXPECT_EQ(got.alpha[0], 255);
    EXPECT_EQ(got.alpha[1], 0);
}

TEST(Converters, TextsAndPixelAspectSurviveBothWays) {
    ScratchDir dir;
    ti::Picture p = gradient(8, 4, false);
    // The identifiers are four characters long, which is why "(c) " ends in a space. "Harbour" and
    // "odd" have odd lengths and so need an IFF pad byte, which must not become part of the text.
    p.texts = {{{'N', 'A', 'M', 'E'}, "Harbour"},
               {{'A', 'U', 'T', 'H'}, "A. Painter"},
               {{'(', 'c', ')', ' '}, "1991"},
               {{'A', 'N', 'N', 'O'}, "odd"}};
    // Two unequal numbers, so that a swap of x and y on either way would be noticed.
    p.x_aspect = 10;
    p.y_aspect = 11;
    save_picture(dir.file("in.png"), p);
    const ProcessResult made = run(quoted(png2ilbm) + " --deep " + quoted(dir.file("in.png")) +
                                       " " + quoted(dir.file("out.iff")),
                                   dir);
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::vector<std::uint8_t> file = read_file(dir.file("out.iff"));
    ti::IlbmFile parsed;
    std::string error;
    ASSERT_TRUE(ti::parse_ilbm(file, parsed, error)) << error;
    // Checked in the middle too: if both tools dropped or changed a text in matching ways, the
    // round trip alone might not tell.
    EXPECT_EQ(parsed.texts, p.texts);
    EXPECT_EQ(parsed.bmhd->x_aspect, 10);
    EXPECT_EQ(parsed.bmhd->y_aspect, 11);

    const ProcessResult back = run(quoted(ilbm2png) + " " + quoted(dir.file("out.iff")), dir);
    ASSERT_EQ(back.status, 0) << back.errors;
    const ti::Picture got = load_any_png(back.output);
    EXPECT_EQ(got.texts, p.texts);
    EXPECT_EQ(got.x_aspect, 10);
    EXPECT_EQ(got.y_aspect, 11);
    // Built from a range and not from a C string, since a PNG contains zero bytes that would
    // otherwise end the text early.
    const std::string png(back.output.begin(), back.output.end());
    for (const char* keyword : {"Title", "Author", "Copyright", "Comment"}) {
        // The keyword has to follow the chunk type directly, so this finds each text stored as a
        // plain tEXt chunk under its standard PNG keyword.
        EXPECT_NE(png.find(std::string("tEXt") + keyword), std::string::npos) << keyword;
    }
}

// A PNG of only a header (and an empty picture stream) claiming the size given.
std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one PNG chunk: length, type, data, CRC. The length counts the data alone, but the
    // CRC covers type and data, which is why the two are joined before it is computed.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        // PNG numbers have their highest byte first: the 13 bytes of an IHDR are written as 0, 0,
        // 0, 13.
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(data.size() >> shift));
        }
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        const auto crc =
            static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(crc >> shift));
        }
    };
    std::vector<std::uint8_t> ihdr;
    for (const std::uint32_t v : {width, height}) {
        // The size goes in unchecked and with a correct CRC, so a reader can refuse the file only
        // for what it claims, not for damage.
        for (int shift = 24; shift >= 0; shift -= 8) {
            ihdr.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0}); // 8-bit grey
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

TEST(Converters, HugeClaimsAreRefusedWithStatusOneAndAMessage) {
    struct ClaimCase {
        const char* name;
        const char* tool_options; // ilbm2png or png2ilbm, and options
        std::vector<std::uint8_t> file;
        const char* message;
    };
    // The BODY holds one ByteRun1 pair, 128 zero bytes when unpacked. A plane row of 8192 pixels
    // needs 1024, so the data ends within row 0.
    const std::vector<std::uint8_t> ilbm = image_test::form(
        "ILBM", {image_test::bmhd({8192, 65535, 8, 0, 1}), image_test::chunk("BODY", {0x81, 0})});
    // 12 bytes of FORM header, 28 of BMHD and 10 of BODY make 50; the case name below quotes that
    // size.
    ASSERT_EQ(ilbm.size(), 50u);
    // A text chunk after IHDR whose length claims 2 GB of a 60-byte file.
    std::vector<std::uint8_t> long_text = png_claiming(16, 16);
    const std::uint8_t text_header[] = {0x7F, 0, 0, 0x0C, 't', 'E', 'X', 't', 'T', 'i', 't', 'l'};
    // The signature takes 8 bytes and the IHDR chunk 25, so offset 33 lies exactly between IHDR
    // and IDAT.
    long_text.insert(long_text.begin() + 33, std::begin(text_header), std::end(text_header));
    // The PNG sizes test separate limits. 100000 x 2000 is too large in one direction only, while
    // 60000 x 60000 passes that limit and must be refused because so small a file cannot hold 3.6
    // billion pixels.
    const std::vector<ClaimCase> cases = {
        {"PNG text chunk of 2 GB", "png2ilbm", long_text, "more than the file holds"},
        {"PNG of 1000000 x 1000000", "png2ilbm", png_claiming(1000000, 1000000),
         "at most 65535 pixels each way"},
        {"PNG of 100000 x 2000", "png2ilbm", png_claiming(100000, 2000), "at most 65535"},
        {"PNG of 60000 x 60000 in 70 bytes", "png2ilbm", png_claiming(60000, 60000),
         "more than its"},
        {"ILBM of 8192 x 65535 in 50 bytes", "ilbm2png", ilbm, "at row 0 of 65535"},
    };
    ScratchDir dir;
    for (const ClaimCase& c : cases) {
        write_file(dir.file("claim"), c.file);
        // The option is a C string, so it is turned into a std::string first; comparing the
        // pointers would not compare the text.
        const std::string tool = std::string(c.tool_options) == "png2ilbm" ? png2ilbm : ilbm2png;
        const ProcessResult r = run(quoted(tool) + " " + quoted(dir.file("claim")), dir);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.name << ": " << r.errors;
        // The claim must be refused before any output starts, or a pipe would receive the
        // beginning of a picture that never follows.
        EXPECT_TRUE(r.output.empty()) << c.name;
    }
}

} // namespace
