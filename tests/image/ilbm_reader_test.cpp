// The header reader: which files it takes, what it keeps, and where it leaves the stream.

#include "io/byte_order.h"
#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>

namespace vi = viewer::image;
using namespace image_test;

namespace {

// Sits as the first data byte of BODY, so reading it next shows that the header and size of BODY
// were consumed and nothing more. It differs from the 0x11 filler after it and from the -1 that
// get() gives at the end of the stream.
constexpr std::uint8_t body_marker = 0xB0;

// A BODY whose first data byte is the marker, so the test sees where the stream stands.
Bytes body(std::size_t extra = 1) {
    // resize keeps the marker and adds extra filler bytes. The default gives two data bytes, an
    // even size, so chunk() adds no pad.
    Bytes data{body_marker};
    data.resize(1 + extra, 0x11);
    return chunk("BODY", data);
}

// What one call of the header reader left behind, copied out so that it outlives the stream and
// the colour map. next_byte is an int because it must hold -1 for end of stream as well as a byte
// value.
struct HeaderRead {
    std::int16_t result;
    vi::ImageDescriptor descriptor;
    std::uint16_t entries;
    Bytes colour_bytes;
    int next_byte;
};

// Runs the reader over a file held in memory, starting from the caller's descriptor and an empty
// colour map, then takes one more byte to find out where the stream stands.
HeaderRead read_header(const Bytes& file, const vi::ImageDescriptor& start = {}) {
    io::MemoryInputStream in(file);
    HeaderRead out{};
    out.descriptor = start;
    vi::ColourMap map;
    out.result = vi::iff_read_header(in, out.descriptor, map);
    out.entries = map.entries;
    // The pointer stays null when no CMAP was stored. Otherwise it holds three bytes per entry, so
    // 16 entries give 48 bytes to copy.
    if (map.colours) {
        out.colour_bytes.assign(map.colours.get(), map.colours.get() + map.entries * 3);
    }
    // This must come after the header call and moves the stream on by one byte.
    out.next_byte = in.get();
    return out;
}

// One row of the table below. entries and next_byte are compared only when result is 0, so in the
// refused cases they are mere fillers.
struct HeaderCase {
    const char* name;
    Bytes file;
    std::int16_t result;
    std::uint16_t entries; // colours kept
    int next_byte;         // body_marker: the stream stands at the BODY data
};

// Overwrites the big-endian size in bytes 4 to 7 and leaves the chunks alone, so the declared size
// and the real length disagree. A size of 4 + 28 covers the form type and the BMHD chunk (8 + 20),
// so the walk ends before CMAP and the next byte is its 'C'.
Bytes with_form_size(Bytes file, std::uint32_t size) {
    io::store_be32(&file[4], size);
    return file;
}

// Cuts the tail but leaves the declared sizes as they were. The cut points are sums of parts: 12
// for FORM, size and type, 28 for a whole BMHD chunk, 8 for a chunk header. Thus 12 + 28 + 8 + 20
// ends 20 bytes into the data of the second chunk.
Bytes truncated(Bytes file, std::size_t keep) {
    file.resize(keep);
    return file;
}

// Above 20 the record gains 0x99 bytes that the reader has to step over. At 18 it loses its last
// two bytes, the page height.
Bytes bmhd_sized(std::size_t size) {
    Bytes data = bmhd_data({});
    data.resize(size, 0x99);
    return data;
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<HeaderCase>& header_cases() {
    static const std::vector<HeaderCase> cases = {
        {"plain", form("ILBM", {bmhd({}), chunk("CMAP", colours(2)), body()}), 0, 2, body_marker},
        {"not FORM",
         [] {
             // Only the identifier changes. Size, type and chunks stay well formed, so a refusal
             // can come from nothing else.
             Bytes f = form("ILBM", {bmhd({}), body()});
             f[0] = 'L', f[1] = 'I', f[2] = 'S', f[3] = 'T';
             return f;
         }(),
         -1, 0, -1},
        {"form type PBM", form("PBM ", {bmhd({}), body()}), -1, 0, -1},
        {"form type in lower case", form("ilbm", {bmhd({}), body()}), -1, 0, -1},
        {"empty file", Bytes{}, -1, 0, -1},
        {"FORM header cut short", truncated(form("ILBM", {bmhd({})}), 10), -1, 0, -1},
        {"no chunks", form("ILBM", {}), 0, 0, -1},
        {"no BODY", form("ILBM", {bmhd({}), chunk("CMAP", colours(3))}), 0, 3, -1},
        {"CMAP 48", form("ILBM", {bmhd({}), chunk("CMAP", colours(16)), body()}), 0, 16,
         body_marker},
        {"CMAP 46 counting its pad",
         [] {
             // The data is 46 bytes, 45 of colour and one counted pad. The size is even, so
             // chunk() adds no further byte; 46 / 3 gives 15 entries and the odd byte must be
             // skipped.
             Bytes data = colours(15);
             data.push_back(0);
             return form("ILBM", {bmhd({}), chunk("CMAP", data), body()});
         }(),
         0, 15, body_marker},
        {"CMAP 45 with the standard pad",
         form("ILBM", {bmhd({}), chunk("CMAP", colours(15)), body()}), 0, 15, body_marker},
        {"CMAP 45 pad FF",
         form("ILBM", {bmhd({}), chunk("CMAP", colours(15), Pad::standard, 0xFF), body()}), 0, 15,
         body_marker},
        {"CMAP 45 printable pad",
         form("ILBM", {bmhd({}), chunk("CMAP", colours(15), Pad::standard, 'X'), body()}), 0, 15,
         body_marker},
        {"CMAP 45 without a pad",
         form("ILBM", {bmhd({}), chunk("CMAP", colours(15), Pad::missing), body()}), 0, 15,
         body_marker},
        {"CMAP 47",
         [] {
             // 47 bytes make 15 entries with two left over, and the odd size brings a pad from
             // chunk() as well. The reader has three bytes to pass before BODY.
             Bytes data = colours(15);
             data.push_back(0x77);
             data.push_back(0x78);
             return form("ILBM", {bmhd({}), chunk("CMAP", data), body()});
         }(),
         0, 15, body_marker},
        {"CMAP 0", form("ILBM", {bmhd({}), chunk("CMAP", {}), body()}), 0, 0, body_marker},
        {"CMAP of 256", form("ILBM", {bmhd({}), chunk("CMAP", colours(256)), body()}), 0, 256,
         body_marker},
        {"CMAP before BMHD", form("ILBM", {chunk("CMAP", colours(4)), bmhd({}), body()}), 0, 4,
         body_marker},
        {"chunks the viewer does not use",
         form("ILBM",
              {chunk("CAMG", Bytes(4, 1)), bmhd({}), chunk("GRAB", Bytes(4, 2)),
               chunk("DEST", Bytes(8, 3)), chunk("SPRT", Bytes(2, 4)), chunk("CMAP", colours(4)),
               chunk("CRNG", Bytes(8, 5)), chunk("CCRT", Bytes(14, 6)),
               chunk("DPPV", Bytes(104, 7)), chunk("XYZW", Bytes(6, 8)), body()}),
         0, 4, body_marker},
        {"odd text chunks padded",
         form("ILBM", {bmhd({}), chunk("ANNO", {'o', 'd', 'd'}),
                       chunk("(c) ", {'a', 'b', 'c', 'd', 'e'}, Pad::standard, 0xFF),
                       chunk("NAME", {'x'}), chunk("CMAP", colours(2)), body()}),
         0, 2, body_marker},
        {"odd text chunk without a pad",
         form("ILBM", {bmhd({}), chunk("ANNO", {'o', 'd', 'd'}, Pad::missing),
                       chunk("CMAP", colours(2)), body()}),
         0, 2, body_marker},
        {"BMHD of 22",
         form("ILBM", {chunk("BMHD", bmhd_sized(22)), chunk("CMAP", colours(2)), body()}), 0, 2,
         body_marker},
        {"BMHD of 21 padded",
         form("ILBM", {chunk("BMHD", bmhd_sized(21)), chunk("CMAP", colours(2)), body()}), 0, 2,
         body_marker},
        {"BMHD of 18",
         form("ILBM", {chunk("BMHD", bmhd_sized(18)), chunk("CMAP", colours(2)), body()}), -1, 0,
         -1},
        {"file ends inside BMHD", truncated(form("ILBM", {bmhd({}), body()}), 12 + 8 + 11), -1, 0,
         -1},
        {"file ends inside CMAP",
         truncated(form("ILBM", {bmhd({}), chunk("CMAP", colours(16)), body()}), 12 + 28 + 8 + 20),
         -1, 0, -1},
        {"file ends inside a chunk header",
         truncated(form("ILBM", {bmhd({}), body()}), 12 + 28 + 5), -1, 0, -1},
        {"skipped chunk runs past the file",
         truncated(form("ILBM", {bmhd({}), chunk("ANNO", Bytes(40, 'a')), body()}),
                   12 + 28 + 8 + 20),
         -1, 0, -1},
        {"FORM size beyond the file, no BODY",
         with_form_size(form("ILBM", {bmhd({}), chunk("CMAP", colours(2))}), 5000), 0, 2, -1},
        {"FORM size with the top bit set",
         with_form_size(form("ILBM", {bmhd({}), chunk("CMAP", colours(2)), body()}), 0x80000010u),
         0, 2, body_marker},
        {"FORM size ends the chunk walk",
         with_form_size(form("ILBM", {bmhd({}), chunk("CMAP", colours(2)), body()}), 4 + 28), 0, 0,
         'C'},
    };
    return cases;
}

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of HeaderCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReadHeaderTest, TakesTheFileAndStopsAtTheBodyData) {
    const HeaderCase& c = GetParam();
    const HeaderRead got = read_header(c.file);
    EXPECT_EQ(got.result, c.result) << "file: " << hex(c.file, 200);
    // After a refusal the colours and the stream position are not checked. On success
    // colours(c.entries) can serve as the expected bytes because a shorter colours() run is a
    // prefix of a longer one.
    if (c.result == 0) {
        EXPECT_EQ(got.entries, c.entries) << "file: " << hex(c.file, 200);
        EXPECT_EQ(got.colour_bytes, colours(c.entries)) << "file: " << hex(c.file, 200);
        EXPECT_EQ(got.next_byte, c.next_byte) << "file: " << hex(c.file, 200);
    }
}

// GoogleTest wants unique test names made of letters, digits and underscores, so "CMAP 45 pad FF"
// becomes CMAP_45_pad_FF. Two case names that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Ilbm, ReadHeaderTest, testing::ValuesIn(header_cases()),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

TEST(Ilbm, ReadsEveryBmhdFieldAndDropsThePadByte) {
    const HeaderRead got =
        read_header(form("ILBM", {bmhd({321, 200, 4, 1, 1}), chunk("CMAP", colours(16)), body()}));
    ASSERT_EQ(got.result, 0);
    vi::ImageDescriptor want;
    want.width = 321;
    want.height = 200;
    // Stored as 0xFFFE, so this also checks that the position is read as signed.
    want.x = -2;
    want.y = 7;
    want.planes = 4;
    want.masking = 1;
    want.compression = 1;
    // The fixture stores 0x80 in this place, so a zero here shows that the byte was not kept.
    want.pad = 0;
    want.transparent_colour = 0x0102;
    want.x_aspect = 10;
    want.y_aspect = 11;
    want.page_width = 320;
    want.page_height = 200;
    EXPECT_EQ(got.descriptor, want);
}

TEST(Ilbm, MissingBmhdAndCmapLeaveTheCallersValues) {
    vi::ImageDescriptor start;
    start.width = 99;
    start.planes = 3;
    const Bytes file = form("ILBM", {body()});
    io::MemoryInputStream in(file);
    vi::ImageDescriptor d = start;
    vi::ColourMap map;
    map.entries = 1;
    map.colours = std::make_unique<std::uint8_t[]>(3);
    // Comparing the pointer afterwards shows that the caller's buffer was neither replaced nor
    // freed, which equal contents alone would not prove.
    const std::uint8_t* kept = map.colours.get();
    EXPECT_EQ(vi::iff_read_header(in, d, map), 0);
    EXPECT_EQ(d, start);
    EXPECT_EQ(map.colours.get(), kept);
    EXPECT_EQ(map.entries, 1);
}

// The first map has four entries (12 bytes) and the second two, so the count must shrink and none
// of the 0xFF bytes may remain.
TEST(Ilbm, LaterCmapReplacesTheEarlierOne) {
    const HeaderRead got = read_header(form(
        "ILBM", {bmhd({}), chunk("CMAP", Bytes(12, 0xFF)), chunk("CMAP", colours(2)), body()}));
    ASSERT_EQ(got.result, 0);
    EXPECT_EQ(got.entries, 2);
    EXPECT_EQ(got.colour_bytes, colours(2));
}

TEST(Ilbm, RefusesPlaneRowsLongerThanTheRowBuffer) {
    struct WidthCase {
        std::uint16_t width;
        std::int16_t result;
    };
    // The limit is 1024 bytes per plane row. Width 8177 rounds up to 512 words, exactly 1024
    // bytes, and passes; 8193 needs 513 words, 1026 bytes, and is refused.
    for (const WidthCase c :
         {WidthCase{8192, 0}, {8177, 0}, {8193, -1}, {16000, -1}, {65535, -1}}) {
        const HeaderRead got = read_header(form("ILBM", {bmhd({c.width, 1, 1, 0, 1}), body()}));
        EXPECT_EQ(got.result, c.result) << "width " << c.width;
    }
}

// For width 321, 21 words are needed, hence 42 bytes. Width 65535 must give 8192, which a round-up
// done in 16 bits would miss by wrapping past zero.
TEST(Ilbm, PlaneRowLengthIsTheWidthInWholeWords) {
    struct RowCase {
        std::uint16_t width;
        std::uint32_t bytes;
    };
    for (const RowCase c : {RowCase{320, 40},
                            {321, 42},
                            {1, 2},
                            {16, 2},
                            {17, 4},
                            {640, 80},
                            {641, 82},
                            {8192, 1024},
                            {65535, 8192}}) {
        EXPECT_EQ(vi::plane_row_bytes(c.width), c.bytes) << "width " << c.width;
        // Longer rows do not fit the row buffer, so for them only the computed length is checked.
        if (c.bytes > vi::kRowBufferSize) {
            continue;
        }
        // An uncompressed row takes exactly that many bytes from the stream.
        std::mt19937 rng(c.width);
        // Seeding with the width makes a failure repeatable. The 0xEE appended next stands just
        // past the row and must still be unread afterwards.
        Bytes data = random_bytes(rng, c.bytes);
        data.push_back(0xEE);
        io::MemoryInputStream in(data);
        vi::ImageDescriptor d;
        d.width = c.width;
        vi::RowBuffer row;
        EXPECT_EQ(vi::iff_read_row(in, d, row), 0);
        EXPECT_TRUE(std::equal(data.begin(), data.end() - 1, row.begin())) << "width " << c.width;
        EXPECT_EQ(in.get(), 0xEE) << "width " << c.width;
    }
}

TEST(Ilbm, UnknownCompressionGivesBlankRowsWithoutReading) {
    Bytes data{1, 2, 3, 4};
    io::MemoryInputStream in(data);
    vi::ImageDescriptor d;
    d.width = 32;
    d.compression = 2;
    vi::RowBuffer row;
    // Stale contents make the check meaningful: the reader has to clear the whole buffer, not just
    // the 4 bytes this width uses.
    row.fill(0x55);
    EXPECT_EQ(vi::iff_read_row(in, d, row), 0);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(in.get(), 1);
}

TEST(Ilbm, UncompressedRowCutShortIsAnError) {
    Bytes data{1, 2, 3};
    io::MemoryInputStream in(data);
    vi::ImageDescriptor d;
    d.width = 32; // 4 bytes
    vi::RowBuffer row;
    // The row needs 4 bytes and the stream has 3. The call fails, yet the bytes that did arrive
    // are kept and the absent one reads as zero.
    EXPECT_EQ(vi::iff_read_row(in, d, row), -1);
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[3], 0);
}

TEST(Ilbm, RowWiderThanTheBufferIsCutAndConsumed) {
    // A caller's own descriptor may claim a width the header would refuse.
    Bytes data(2048, 0x3C);
    data.push_back(0xEE);
    io::MemoryInputStream in(data);
    vi::ImageDescriptor d;
    // 16384 pixels take 2048 bytes, twice the buffer. The first 1024 are stored and the rest is
    // read and dropped, so the stream stands at the next row even though the call returns -1.
    d.width = 16384;
    vi::RowBuffer row;
    EXPECT_EQ(vi::iff_read_row(in, d, row), -1);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == 0x3C; }));
    EXPECT_EQ(in.get(), 0xEE);
}

TEST(Ilbm, MaskedPictureBodyIsConsumedExactlyByPlanesPlusOneRowsPerRow) {
    // 3 rows of 2 planes and a mask, 4 bytes per plane row, uncompressed.
    const vi::ImageDescriptor shape{.width = 32, .height = 3, .planes = 2, .masking = 1};
    Bmhd b{32, 3, 2, 1, 0};
    std::mt19937 rng(5);
    // 3 picture rows times 3 plane rows times 4 bytes is 36. The size is even, so no pad follows
    // and the stream must be at its end after the last row.
    const Bytes data = random_bytes(rng, 3 * 3 * 4);
    const Bytes file = form("ILBM", {bmhd(b), chunk("CMAP", colours(4)), chunk("BODY", data)});
    io::MemoryInputStream in(file);
    vi::ImageDescriptor d;
    vi::ColourMap map;
    ASSERT_EQ(vi::iff_read_header(in, d, map), 0);
    EXPECT_EQ(vi::rows_per_picture_row(d), 3u);
    EXPECT_EQ(d.width, shape.width);
    vi::RowBuffer row;
    // Nine calls, one per plane row, with the mask row read like a plane. Row r has to match the 4
    // bytes at offset 4 * r, so one byte lost or taken twice would shift the later rows.
    for (std::size_t r = 0; r < 9; ++r) {
        ASSERT_EQ(vi::iff_read_row(in, d, row), 0);
        EXPECT_TRUE(std::equal(row.begin(), row.begin() + 4, data.begin() + 4 * r)) << "row " << r;
    }
    EXPECT_EQ(in.get(), -1);
}

} // namespace
