// The compositor over memory: plane bits to pixels, the horizontal mean, dropped rows, the
// header and colour map it writes, and where each source's rows go in the output.

#include "io/memory_stream.h"
#include "paste_pictures.h"
#include "picture_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace paste_test;

// One output row of a composed picture, as numbers.
std::vector<unsigned> row_of(const Picture& p, int y, int from = 0, int count = -1) {
    std::vector<unsigned> out;
    // A negative count means up to the right edge: with width 320 and from 300, 20 pixels.
    if (count < 0)
        count = p.header.width - from;
    for (int x = from; x < from + count; ++x)
        out.push_back(p.at(x, y));
    return out;
}

// Encodes each source, composes them and decodes the result again. It uses EXPECT because ASSERT
// returns without a value and so cannot stand in a function that returns a Picture; when composing
// fails, an empty Picture goes back to the caller.
Picture paste_and_read(const std::vector<Source>& sources, const Paste& paste) {
    std::vector<Bytes> files;
    for (const Source& s : sources)
        files.push_back(make_source(s));
    auto written = compose(files, paste);
    EXPECT_TRUE(written) << "paste_compose failed";
    Picture p = written ? read_picture(*written) : Picture{};
    EXPECT_TRUE(p.read_ok) << "the written picture reads back whole";
    return p;
}

// The value is captured by copy because the lambda lives on in the returned Source after this call
// has ended.
Source filled(std::uint16_t width, std::uint16_t height, unsigned value) {
    Source s;
    s.width = width;
    s.height = height;
    s.pixel = [value](int, int) { return value; };
    return s;
}

TEST(PasteCompose, PlaneBitsMakeThePixelValuePlaneZeroLowest) {
    // Plane rows 0 to 3 of a 16-pixel row start 80, 00, 80, 00.
    Source s;
    s.compression = 0;
    // The top bit is the leftmost pixel. Plane 0 gives it 1 and plane 2 gives it 4, so pixel 0 is
    // 5 and the rest of the row is 0.
    s.plane_rows = {{0x80, 0}, {0, 0}, {0x80, 0}, {0, 0}};
    Picture p = paste_and_read({s}, {});
    ASSERT_EQ(p.pixels.size(), 320u * 200u);
    EXPECT_EQ(row_of(p, 0, 0, 9), (std::vector<unsigned>{5, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::count(p.pixels.begin(), p.pixels.end(), 0), 320 * 200 - 1);
}

TEST(PasteCompose, TheHorizontalMeanByScale) {
    struct Case {
        const char* what;
        std::vector<unsigned> row; // the source row; its width is its length
        std::int16_t scale;
        std::vector<unsigned> want; // output row 0 from column 0
    };
    // Each group is summed, then divided by the scale with the remainder dropped: 3 + 4 is 7, over
    // 2 gives 3. A short group is still divided by the full scale, so the lone 9 gives 9 / 2 = 4,
    // not 9. The final 0 in each list is the first column past the reduced row.
    const Case cases[] = {
        {"scale 1 keeps the row", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
        {"scale 2 of 3 4 15 15", {3, 4, 15, 15}, 2, {3, 15, 0}},
        {"a short last group takes zeros", {9, 9, 9, 9, 9}, 2, {9, 9, 4, 0}},
        {"means truncate", {1, 2, 2, 2, 2, 2}, 3, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        Source s;
        s.width = std::uint16_t(c.row.size());
        // Rows are padded to whole 16-bit words, and the pad pixels come from this function too; 0
        // there keeps them out of the sums.
        s.pixel = [row = c.row](int x, int) { return x < int(row.size()) ? row[x] : 0u; };
        Paste paste;
        paste.scale = c.scale;
        Picture p = paste_and_read({s}, paste);
        EXPECT_EQ(row_of(p, 0, 0, int(c.want.size())), c.want) << c.what;
    }
}

TEST(PasteCompose, A640PixelRowAtScale3Gives214PixelsTheLastFromPixel639AndTwoZeros) {
    // Under it a source of 9s that reaches past column 214, so the end of the reduced row
    // shows.
    Source under = filled(960, 1, 9);
    Source s;
    s.width = 640;
    // 639 is 213 * 3, so pixel 639 starts group 213 alone and two zeros fill it: 14 / 3 = 4. The
    // pattern would put 15 there and give 5, so the result shows that this very pixel was used.
    s.pixel = [](int x, int) { return x == 639 ? 14u : x < 640 ? unsigned(x % 16) : 0u; };
    Paste paste;
    paste.scale = 3;
    Picture p = paste_and_read({under, s}, paste);
    EXPECT_EQ(p.at(213, 0), 14u / 3);
    EXPECT_EQ(p.at(214, 0), 9u);
    EXPECT_EQ(p.at(319, 0), 9u);
    EXPECT_EQ(p.at(0, 0), (0u + 1 + 2) / 3);
    EXPECT_EQ(p.at(5, 0), (15u + 0 + 1) / 3);
    const std::vector<std::uint8_t> want = expected_pixels({under, s}, paste);
    EXPECT_EQ(row_of(p, 0), std::vector<unsigned>(want.begin(), want.begin() + 320));
}

TEST(PasteCompose, PadBitsAndZerosCompleteTheLastGroup) {
    // Width 13: pixels 13 to 15 come from the pad bits (set here), then cleared bytes.
    Source s;
    s.width = 13;
    // The last group is pixels 12 to 15, one real pixel and three pad pixels of 15: 1 + 45 = 46,
    // over 4 gives 11.
    s.pixel = [](int x, int) { return x < 13 ? 1u : 15u; };
    Paste paste;
    paste.scale = 4;
    Picture p = paste_and_read({s}, paste);
    EXPECT_EQ(row_of(p, 0, 0, 5), (std::vector<unsigned>{1, 1, 1, (1 + 15 * 3) / 4, 0}));
    // Width 17: its plane rows are 32 bits long, but only the pad bits up to the next whole
    // byte (17 to 23) are taken; 24 to 31 count as cleared bytes.
    s.width = 17;
    s.pixel = [](int x, int) { return x < 17 ? 1u : 15u; };
    paste.scale = 16;
    p = paste_and_read({s}, paste);
    // The second group starts at pixel 16: 1 + 7 * 15 = 106, over 16 gives 6. Taking the bits up
    // to 31 as well would give 226 / 16 = 14.
    EXPECT_EQ(row_of(p, 0, 0, 3), (std::vector<unsigned>{1, (1 + 7 * 15) / 16, 0}));
}

TEST(PasteCompose, AGroupNeverReachesPastTheWidestRow) {
    // One group of a 2400-pixel row at scale 9999: the sum of 2400 pixels over 9999.
    Source s = filled(2400, 2, 15);
    Paste paste;
    // 36000 / 9999 is 3. The divisor stays the scale and not the number of pixels there are, which
    // would give 15; the second row shows that the sum starts afresh.
    paste.scale = 9999;
    Picture p = paste_and_read({s}, paste);
    EXPECT_EQ(row_of(p, 0, 0, 2), (std::vector<unsigned>{2400 * 15 / 9999, 0}));
    EXPECT_EQ(row_of(p, 1, 0, 2), (std::vector<unsigned>{2400 * 15 / 9999, 0}));
}

TEST(PasteCompose, YPosRowsAreDroppedFirst) {
    Source s;
    s.width = 16;
    s.height = 20;
    // The value names the source row modulo 16, so a column shows which rows arrived. With y_pos
    // 10, rows 10 to 19 remain: 10 to 15, then 0 to 3 for rows 16 to 19, then empty output.
    s.pixel = [](int, int y) { return unsigned(y % 16); };
    struct Case {
        std::int16_t y_pos;
        std::vector<unsigned> want; // column 0 of output rows 0 to 11
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {10, {10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 0, 0}}, // 10 rows left, then none
        {-3, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},       // starts three rows down
        {25, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},       // nothing left
    };
    for (const Case& c : cases) {
        Paste paste;
        paste.y[0] = c.y_pos;
        Picture p = paste_and_read({s}, paste);
        std::vector<unsigned> column;
        for (int y = 0; y < 12; ++y)
            column.push_back(p.at(0, y));
        EXPECT_EQ(column, c.want) << "y_pos " << c.y_pos;
    }
}

TEST(PasteCompose, AMaskRowIsReadAndChangesNothing) {
    for (std::uint8_t mask : {std::uint8_t(0xFF), std::uint8_t(0x00), std::uint8_t(0x5A)}) {
        Source s;
        s.width = 16;
        s.height = 3;
        // With masking 1 a mask row follows the colour planes of each ILBM row. If it were not
        // consumed, the planes of the next row would shift, which is why the source has three
        // rows. The mask is tried with set, clear and mixed bits.
        s.masking = 1;
        s.mask_byte = mask;
        s.pixel = [](int x, int y) { return unsigned(x + 3 * y) % 16; };
        Paste paste;
        Picture p = paste_and_read({s}, paste);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(p.at(x, y), unsigned(x + 3 * y) % 16) << x << "," << y;
        EXPECT_EQ(p.at(0, 3), 0u);
    }
}

TEST(PasteCompose, TheHeaderIsTheTargetsWithTheFirstSourcesAspect) {
    Source first = filled(16, 2, 1);
    first.x_aspect = 10;
    first.y_aspect = 11;
    first.masking = 1;
    Source second = first;
    // 20:22 is the same ratio as 10:11, so only the exact bytes tell which source the aspect came
    // from.
    second.x_aspect = 20;
    second.y_aspect = 22;
    std::vector<Bytes> files = {make_source(first), make_source(second)};
    Paste paste;
    paste.width = 640;
    paste.height = 480;
    auto written = compose(files, paste);
    ASSERT_TRUE(written);
    const Bytes& f = *written;
    // FORM size ILBM BMHD 20, then the record itself.
    ASSERT_GT(f.size(), 40u);
    EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), "BMHD");
    const Bytes bmhd(f.begin() + 20, f.begin() + 40);
    // Numbers are big-endian: 02 80 is 640 and 01 E0 is 480, first as picture size and at the end
    // as page size. Between them stand 4 planes, masking 0 although both sources have a mask,
    // compression 1 and the aspect 10, 11.
    const Bytes want = {0x02, 0x80, 0x01, 0xE0, 0,  0,  0,    0,    4,    0,
                        1,    0,    0,    0,    10, 11, 0x02, 0x80, 0x01, 0xE0};
    EXPECT_EQ(bmhd, want);
    Picture p = read_picture(f);
    EXPECT_TRUE(p.read_ok);
    EXPECT_EQ(p.header.width, 640);
    EXPECT_EQ(p.header.height, 480);
}

TEST(PasteCompose, TheColourMapIsTheLastSourceWithOne) {
    Source a = filled(16, 1, 1), b = filled(16, 1, 2), c = filled(16, 1, 3);
    a.cmap = distinct_palette(0);
    b.cmap = distinct_palette(5);
    c.cmap = std::nullopt;
    EXPECT_EQ(paste_and_read({a, b, c}, {}).cmap, distinct_palette(5));
    EXPECT_EQ(paste_and_read({a, c}, {}).cmap, distinct_palette(0));
    Source eight = filled(16, 1, 3);
    eight.cmap = Bytes(8 * 3, 0x44); // written as it is, whatever its count
    EXPECT_EQ(paste_and_read({a, eight}, {}).cmap, Bytes(8 * 3, 0x44));
    EXPECT_TRUE(paste_and_read({c}, {}).cmap.empty());
}

TEST(PasteCompose, OutputRowsPlaceEachSourceAtItsColumnLaterOnesOnTop) {
    struct Case {
        const char* what;
        std::vector<Source> sources;
        Paste paste;
    };
    auto ramp = [](std::uint16_t width, std::uint16_t height, unsigned planes = 4) {
        Source s;
        s.width = width;
        s.height = height;
        s.planes = std::uint8_t(planes);
        // One step right changes the value by 1 and one step down by 5, so a shifted column or row
        // shows up as wrong pixels.
        s.pixel = [](int x, int y) { return unsigned(x + 5 * y); };
        return s;
    };
    const Case cases[] = {
        {"a later source covers an earlier one in its rectangle",
         {filled(32, 4, 1), filled(8, 2, 2)},
         {.width = 320, .height = 200, .scale = 1, .x = {0, 8, 0, 0}, .y = {}}},
        {"a zero pixel covers too; uncovered pixels are 0",
         {filled(32, 4, 7), filled(8, 8, 0)},
         {.width = 320, .height = 200, .scale = 1, .x = {100, 110, 0, 0}, .y = {}}},
        {"a negative x is clipped at the left edge",
         {ramp(16, 3)},
         {.width = 320, .height = 200, .scale = 1, .x = {-4, 0, 0, 0}, .y = {}}},
        {"past the right edge is clipped, nothing runs into the next row",
         {ramp(40, 3)},
         {.width = 320, .height = 200, .scale = 1, .x = {300, 0, 0, 0}, .y = {}}},
        {"all four sources take part, each with its rows and place",
         {ramp(64, 10), filled(16, 30, 3), ramp(48, 7), filled(20, 3, 9)},
         {.width = 320, .height = 200, .scale = 2, .x = {0, 20, 30, -5}, .y = {2, 0, -1, 1}}},
        {"pixel values above 15 keep their low 4 bits",
         {ramp(64, 8, 6), ramp(32, 4, 6)},
         {.width = 320, .height = 256, .scale = 1, .x = {0, 200, 0, 0}, .y = {}}},
        {"a source taller than the target stops at its last row",
         {ramp(16, 300)},
         {.width = 640, .height = 200, .scale = 1, .x = {}, .y = {50, 0, 0, 0}}},
        {"a wide source reduced into a 640-pixel row",
         {ramp(2400, 3), ramp(1000, 3)},
         {.width = 640, .height = 350, .scale = 4, .x = {0, 500, 0, 0}, .y = {}}},
    };
    for (const Case& c : cases) {
        Picture p = paste_and_read(c.sources, c.paste);
        // The loop below indexes p.pixels by the model's size, so a size mismatch must stop the
        // test first.
        ASSERT_EQ(p.pixels.size(), std::size_t(c.paste.width) * c.paste.height) << c.what;
        std::vector<std::uint8_t> want = expected_pixels(c.sources, c.paste);
        int wrong = 0;
        for (std::size_t i = 0; i < want.size() && wrong < 5; ++i)
            if (p.pixels[i] != want[i]) {
                ADD_FAILURE() << c.what << ": pixel " << i % c.paste.width << ","
                              << i / c.paste.width << " is " << int(p.pixels[i]) << ", not "
                              << int(want[i]);
                ++wrong;
            }
    }
    // The first case by hand, so that the plain model itself is checked.
    Picture p = paste_and_read(cases[0].sources, cases[0].paste);
    // The source 32 wide gives 1s, the one 8 wide at column 8 covers 8 to 15 with 2s, and column
    // 32 lies past both.
    std::vector<unsigned> row0(33, 1);
    std::fill(row0.begin() + 8, row0.begin() + 16, 2u);
    row0[32] = 0;
    EXPECT_EQ(row_of(p, 0, 0, 33), row0);
    EXPECT_EQ(row_of(p, 1, 0, 33), row0);
    row0.assign(33, 1);
    row0[32] = 0;
    EXPECT_EQ(row_of(p, 2, 0, 33), row0);
    EXPECT_EQ(row_of(p, 4, 0, 33), std::vector<unsigned>(33, 0));
    p = paste_and_read(cases[2].sources, cases[2].paste);
    // With x at -4 the first four pixels fall off the left: source pixel 4 lands on column 0 and
    // pixel 15 on column 11.
    EXPECT_EQ(row_of(p, 0, 0, 13),
              (std::vector<unsigned>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}));
    p = paste_and_read(cases[5].sources, cases[5].paste);
    EXPECT_EQ(p.at(21, 0), 21u - 16);
    EXPECT_EQ(p.at(200 + 31, 3), (31u + 15) % 16);
}

TEST(PasteCompose, RefusesWhatItCannotWriteAndReportsAFailedDestination) {
    Bytes source = make_source(filled(16, 1, 1));
    Paste paste;
    paste.scale = 0;
    EXPECT_FALSE(compose({source}, paste)) << "scale 0";
    paste.scale = 1;
    EXPECT_FALSE(compose({}, paste)) << "no source";

    // A destination that takes only so many bytes.
    class ShortDisk final : public io::OutputStream {
    public:
        explicit ShortDisk(std::size_t room) : room_(room) {}
        // The flush belongs here: once the base destructor runs, the ShortDisk part is gone and
        // virtual calls no longer reach flush_bytes.
        ~ShortDisk() override { flush(); }

    protected:
        bool flush_bytes(const std::uint8_t*, std::size_t count) override {
            // A block is taken whole or not at all; room_ is unsigned, so subtracting before this
            // test could wrap round.
            if (count > room_)
                return false;
            room_ -= count;
            return true;
        }
        bool seek_to(std::uint64_t) override { return true; }

    private:
        std::size_t room_;
    };
    // Even 1000 bytes cannot hold the result: 200 rows of 4 planes take at least two bytes each
    // when run-packed, 1600 in all.
    for (std::size_t room : {std::size_t(0), std::size_t(100), std::size_t(1000)}) {
        io::MemoryInputStream in(source);
        ShortDisk disk(room);
        viewer::PasteSettings s;
        s.target_width = 320;
        s.target_height = 200;
        s.scale = 1;
        s.source_count = 1;
        s.sources[0] = &in;
        s.destination = &disk;
        std::vector<std::uint8_t> work(viewer::paste_work_bytes(320));
        EXPECT_EQ(viewer::paste_compose(s, work), -1) << room << " bytes of room";
        std::vector<std::uint8_t> too_little(viewer::paste_work_bytes(320) - 1);
        EXPECT_EQ(viewer::paste_compose(s, too_little), -1);
    }
}

// A paste of four sources read back by netpbm and ffmpeg, pixel for pixel.
TEST(PasteComposePeers, IlbmtoppmAndFfmpegSeeExactlyTheComposedPixels) {
    std::vector<Source> sources;
    for (int k = 0; k < 4; ++k) {
        Source s;
        // Widths run 200, 350, 500, 650 and heights 120, 180, 240, 300. At scale 2 the last gives
        // 325 columns, so from column 400 it runs past the right edge at 640.
        s.width = std::uint16_t(200 + 150 * k);
        s.height = std::uint16_t(120 + 60 * k);
        s.cmap = distinct_palette(k * 3);
        s.pixel = [k](int x, int y) {
            return unsigned((x / (k + 1) + y * 3 + k * 5 + x * y % 11) % 16);
        };
        sources.push_back(s);
    }
    Paste paste{
        .width = 640, .height = 350, .scale = 2, .x = {0, 150, -40, 400}, .y = {0, 10, -30, 5}};
    std::vector<Bytes> files;
    for (const Source& s : sources)
        files.push_back(make_source(s));
    auto written = compose(files, paste);
    ASSERT_TRUE(written);
    const std::vector<std::uint8_t> want = expected_pixels(sources, paste);
    ASSERT_GT(std::count_if(want.begin(), want.end(), [](auto v) { return v != 0; }), 100000);

    namespace fs = std::filesystem;
    // The process number keeps test processes running side by side from using one file.
    fs::path file =
        fs::temp_directory_path() / ("paste_peers_" + std::to_string(::getpid()) + ".iff");
    write_file(file, *written);
    const Bytes palette = distinct_palette(9); // the last source's

    test::RgbImage netpbm = test::decode_with_ilbmtoppm(file);
    ASSERT_EQ(netpbm.width, 640);
    ASSERT_EQ(netpbm.height, 350);
    std::vector<std::uint8_t> rgb;
    for (test::Rgb c : netpbm.pixels) {
        rgb.push_back(c.r);
        rgb.push_back(c.g);
        rgb.push_back(c.b);
    }
    // Both decoders return colours, not indices, so indices_of looks them up in the palette, which
    // needs colours that differ.
    std::vector<int> by_netpbm = indices_of(rgb, palette);
    std::vector<int> by_ffmpeg = indices_of(decode_with_ffmpeg(file), palette);
    fs::remove(file);
    // std::equal with three iterators reads as many elements from the second range as the first
    // has, so the sizes are settled first. The file is already removed, so a failure here leaves
    // none behind.
    ASSERT_EQ(by_netpbm.size(), want.size());
    ASSERT_EQ(by_ffmpeg.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), by_netpbm.begin()))
        << "ilbmtoppm decodes other pixels";
    EXPECT_TRUE(std::equal(want.begin(), want.end(), by_ffmpeg.begin()))
        << "ffmpeg decodes other pixels";
}

} // namespace
