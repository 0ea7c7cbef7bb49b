// The writer: the exact file layout, the sizes it patches, the pad bytes, failures of the
// stream, and round trips through the reader.

#include "io/byte_order.h"
#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>

namespace vi = viewer::image;
using namespace image_test;

namespace {

// Reads four bytes with no bounds check, so the file must be at least at + 4 bytes long.
std::uint32_t be32_at(const Bytes& b, std::size_t at) {
    return io::load_be32(&b[at]);
}

std::string id_at(const Bytes& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// The array is one byte longer than the triples need, so it is not empty even for zero entries,
// and make_unique zeroes that spare byte. The count is narrowed to 16 bits; the largest used here,
// 256, fits.
vi::ColourMap colour_map(std::size_t entries) {
    vi::ColourMap map;
    map.entries = static_cast<std::uint16_t>(entries);
    map.colours = std::make_unique<std::uint8_t[]>(entries * 3 + 1);
    const Bytes c = colours(entries);
    std::copy(c.begin(), c.end(), map.colours.get());
    return map;
}

struct Written {
    Bytes file;
    vi::WriterState state;
};

// Runs header, rows and finish in that order, with one WriterState carried through all the calls.
// Each element of plane_rows is one row of one plane, and the writer gets only its pointer, so it
// must be as long as the width in d asks for. The checks are EXPECT because ASSERT cannot be used
// in a function that returns a value.
Written write_picture(const vi::ImageDescriptor& d, std::size_t entries,
                      const std::vector<Bytes>& plane_rows) {
    io::MemoryOutputStream out;
    Written w;
    const vi::ColourMap map = colour_map(entries);
    EXPECT_EQ(vi::iff_write_header(out, w.state, d, map), 0);
    for (const Bytes& row : plane_rows) {
        EXPECT_EQ(vi::iff_write_row(out, w.state, d, row.data()), 0);
    }
    EXPECT_EQ(vi::iff_finish(out, w.state), 0);
    w.file = out.bytes();
    return w;
}

// The file without colours is 56 bytes: 12 for FORM, its size and ILBM, 28 for BMHD, and 8 each
// for the CMAP and BODY headers. Fifteen colours need 45 bytes and one of padding, so cmap_size is
// 46 and the file 56 + 46 = 102.
struct SizeCase {
    std::size_t entries;
    std::uint32_t cmap_size;
    std::size_t file_size; // with no rows
};

TEST(IlbmWriter, HeaderLayoutAndSizesForColourCounts) {
    for (const SizeCase c :
         {SizeCase{16, 48, 104}, {15, 46, 102}, {0, 0, 56}, {1, 4, 60}, {256, 768, 824}}) {
        vi::ImageDescriptor d;
        d.width = 320;
        d.height = 0;
        d.x = 1;
        d.planes = 4;
        d.compression = 1;
        const Written w = write_picture(d, c.entries, {});
        const std::string input = std::to_string(c.entries) + " colours: " + hex(w.file, 120);
        // This one is an ASSERT because the checks after it index the file directly and would read
        // past the end of a short one.
        ASSERT_EQ(w.file.size(), c.file_size) << input;
        EXPECT_EQ(id_at(w.file, 0), "FORM") << input;
        EXPECT_EQ(be32_at(w.file, 4), c.file_size - 8) << input;
        EXPECT_EQ(id_at(w.file, 8), "ILBM") << input;
        EXPECT_EQ(id_at(w.file, 12), "BMHD") << input;
        EXPECT_EQ(be32_at(w.file, 16), 20u) << input;
        EXPECT_EQ(w.file[20], 0x01) << input; // width 320, big-endian
        EXPECT_EQ(w.file[21], 0x40) << input;
        EXPECT_EQ(w.file[24], 0x00) << "x = 1 is stored as 00 01; " << input;
        EXPECT_EQ(w.file[25], 0x01) << input;
        EXPECT_EQ(id_at(w.file, 40), "CMAP") << input;
        // The length stored for CMAP includes its pad byte, 46 for 15 colours, unlike the BODY
        // length, which leaves the pad out.
        EXPECT_EQ(be32_at(w.file, 44), c.cmap_size) << input;
        const Bytes table = colours(c.entries);
        EXPECT_TRUE(std::equal(table.begin(), table.end(), w.file.begin() + 48)) << input;
        if (c.entries * 3 % 2 != 0) {
            EXPECT_EQ(w.file[48 + c.entries * 3], 0) << "pad byte; " << input;
        }
        EXPECT_EQ(id_at(w.file, 48 + c.cmap_size), "BODY") << input;
        EXPECT_EQ(be32_at(w.file, 52 + c.cmap_size), 0u) << input;
        // The state keeps the offset of the BODY id itself; the length stands 4 bytes after it and
        // the rows 8 bytes after it.
        EXPECT_EQ(w.state.body_position, 48u + c.cmap_size) << input;
    }
}

TEST(IlbmWriter, SixteenColoursAndNoRowsGiveForm96Body0And104Bytes) {
    vi::ImageDescriptor d;
    d.width = 640;
    d.planes = 4;
    const Written w = write_picture(d, 16, {});
    EXPECT_EQ(w.file.size(), 104u);
    EXPECT_EQ(be32_at(w.file, 4), 96u);
    EXPECT_EQ(be32_at(w.file, 100), 0u);
    // The state must end with the same sizes as those stored in the file.
    EXPECT_EQ(w.state.form_size, 96u);
    EXPECT_EQ(w.state.body_size, 0u);
}

TEST(IlbmWriter, ZeroRowOf640PixelsIsWrittenAsTwoBytes) {
    vi::ImageDescriptor d;
    d.width = 640;
    d.height = 1;
    d.planes = 1;
    d.compression = 1;
    const Written w = write_picture(d, 16, {Bytes(80, 0), Bytes(80, 0)});
    EXPECT_EQ(w.state.body_size, 4u);
    EXPECT_EQ(w.state.form_size, 100u);
    ASSERT_EQ(w.file.size(), 108u);
    // A run of 80 equal bytes is stored as the control byte 1 - 80 = -79, which is 0xB1, and then
    // the value. Rows are packed one at a time, so 160 zero bytes in two rows give two runs, not
    // one longer one.
    EXPECT_EQ(Bytes(w.file.begin() + 104, w.file.end()), (Bytes{0xB1, 0, 0xB1, 0}));
}

TEST(IlbmWriter, OddBodyGetsAPadByteThatOnlyTheFormCounts) {
    vi::ImageDescriptor d;
    d.width = 16; // 2 bytes per plane row: 12 34 packs to 3 bytes
    d.height = 3;
    d.planes = 1;
    d.compression = 1;
    const Written w =
        write_picture(d, 2, {Bytes{0x12, 0x34}, Bytes{0x12, 0x34}, Bytes{0x56, 0x78}});
    // p is the CMAP length, two colours of 3 bytes, and b the BODY length, three rows of 3 bytes.
    // The 48 below is ILBM, the BMHD chunk and the two other chunk headers: 4 + 28 + 8 + 8. So
    // FORM holds 48 + 6 + 9 + 1 = 64 and the file is 72 bytes long.
    const std::uint32_t p = 6, b = 9;
    EXPECT_EQ(w.state.body_size, b);
    EXPECT_EQ(be32_at(w.file, 52 + p), b) << hex(w.file);
    EXPECT_EQ(be32_at(w.file, 4), 48 + p + b + 1) << hex(w.file);
    ASSERT_EQ(w.file.size(), 8 + 48 + p + b + 1) << hex(w.file);
    EXPECT_EQ(w.file.back(), 0);

    // The reader takes it, and the pad byte is all that follows the rows.
    io::MemoryInputStream in(w.file);
    vi::ImageDescriptor got;
    vi::ColourMap map;
    ASSERT_EQ(vi::iff_read_header(in, got, map), 0);
    vi::RowBuffer row;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(vi::iff_read_row(in, got, row), 0);
    }
    // The buffer is reused for each row, so it now holds the third one.
    EXPECT_EQ(row[0], 0x56);
    EXPECT_EQ(in.get(), 0);
    EXPECT_EQ(in.get(), -1);
}

TEST(IlbmWriter, StoresByteRun1AsTheCompressionWhateverTheDescriptorSays) {
    // The rows are always packed, so the file must say so.
    vi::ImageDescriptor d;
    d.width = 16;
    d.height = 1;
    d.planes = 1;
    d.compression = 0;
    const Written w = write_picture(d, 2, {Bytes{0, 0}});
    // The BMHD data starts at 20, and the compression is its byte 10, after four 16-bit fields,
    // the planes and the masking.
    EXPECT_EQ(w.file[30], 1);
}

TEST(IlbmWriter, RowTooLongForTheBufferIsRefusedAndNothingWritten) {
    io::MemoryOutputStream out;
    vi::WriterState state;
    vi::ImageDescriptor d;
    d.width = 8208; // 1026 bytes per plane row
    d.planes = 1;
    vi::iff_write_header(out, state, d, vi::ColourMap{});
    // Taken after the header, so the comparison below sees only what the row call adds.
    const std::uint64_t before = out.position();
    const Bytes row(1026, 1);
    EXPECT_EQ(vi::iff_write_row(out, state, d, row.data()), -1);
    EXPECT_EQ(out.position(), before);
    EXPECT_EQ(state.body_size, 0u);
}

// An output that fails after `limit` bytes, or cannot seek.
class FailingOutputStream final : public io::OutputStream {
public:
    FailingOutputStream(std::size_t limit, bool can_seek) : limit_(limit), can_seek_(can_seek) {}
    // The flush has to happen here: once this destructor has ended, a virtual call from the base
    // class no longer reaches flush_bytes below.
    ~FailingOutputStream() override { flush(); }

protected:
    bool flush_bytes(const std::uint8_t*, std::size_t count) override {
        // The count grows even when the block is refused, so after the first failure every later
        // block that arrives fails too. With a limit of 10, a total of 10 passes and 11 does not.
        written_ += count;
        return written_ <= limit_;
    }
    bool seek_to(std::uint64_t) override { return can_seek_; }

private:
    std::size_t limit_;
    bool can_seek_;
    std::size_t written_ = 0;
};

TEST(IlbmWriter, FailedWriteOrSeekIsReported) {
    vi::ImageDescriptor d;
    d.width = 8000;
    d.planes = 1;
    std::mt19937 rng(1);
    const Bytes row = random_bytes(rng, 1000);
    // The first case runs out of room, while the second has room to spare and only refuses the
    // seek that finish needs to patch the sizes. Forty rows of 1000 random bytes hardly pack, so
    // about 40000 bytes are offered. The results of the header and row calls are ignored, as a
    // buffered stream may fail only later; finish must report it in the end.
    for (const auto& [limit, can_seek] :
         {std::pair<std::size_t, bool>{10, true}, {1u << 30, false}}) {
        FailingOutputStream out(limit, can_seek);
        vi::WriterState state;
        vi::iff_write_header(out, state, d, colour_map(2));
        for (int r = 0; r < 40; ++r) {
            vi::iff_write_row(out, state, d, row.data());
        }
        EXPECT_EQ(vi::iff_finish(out, state), -1) << "limit " << limit << " seek " << can_seek;
        EXPECT_TRUE(out.failed());
    }
}

TEST(IlbmWriter, RandomPicturesReadBackUnchanged) {
    std::mt19937 rng(2024);
    for (int trial = 0; trial < 60; ++trial) {
        vi::ImageDescriptor d;
        // Every fourth trial may be up to 8192 pixels wide, which is 1024 bytes per plane row; the
        // others stay at 700 or less.
        d.width = static_cast<std::uint16_t>(1 + rng() % (trial % 4 == 0 ? 8192 : 700));
        d.height = static_cast<std::uint16_t>(1 + rng() % 40);
        d.x = static_cast<std::int16_t>(rng());
        d.y = static_cast<std::int16_t>(rng());
        d.planes = static_cast<std::uint8_t>(1 + rng() % 8);
        d.masking = static_cast<std::uint8_t>(rng() % 3);
        // The writer stores 1 whatever is given here, so another value would make the comparison
        // of got with d fail.
        d.compression = 1;
        d.transparent_colour = static_cast<std::uint16_t>(rng());
        d.x_aspect = static_cast<std::uint8_t>(rng());
        d.y_aspect = static_cast<std::uint8_t>(rng());
        d.page_width = static_cast<std::int16_t>(rng());
        d.page_height = static_cast<std::int16_t>(rng());
        const std::size_t entries = rng() % 257;
        std::vector<Bytes> rows;
        // Masking 1 interleaves a mask plane with the others in ILBM, so the number of rows is
        // asked of rows_per_picture_row and not taken from the planes.
        for (unsigned r = 0; r < d.height * vi::rows_per_picture_row(d); ++r) {
            rows.push_back(trial % 2 ? runny_bytes(rng, vi::plane_row_bytes(d))
                                     : random_bytes(rng, vi::plane_row_bytes(d)));
        }
        const Written w = write_picture(d, entries, rows);
        const std::string input = "trial " + std::to_string(trial) + ", width " +
                                  std::to_string(d.width) + ", planes " + std::to_string(d.planes) +
                                  ", " + std::to_string(entries) + " colours";

        io::MemoryInputStream in(w.file);
        vi::ImageDescriptor got;
        vi::ColourMap map;
        ASSERT_EQ(vi::iff_read_header(in, got, map), 0) << input;
        EXPECT_EQ(got, d) << input;
        // The pad byte in the CMAP length must not turn into a colour: 15 colours are stored as 46
        // bytes, and 46 / 3 is still 15.
        ASSERT_EQ(map.entries, entries) << input;
        const Bytes table = colours(entries);
        EXPECT_TRUE(std::equal(table.begin(), table.end(), map.colours.get())) << input;
        vi::RowBuffer row;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(vi::iff_read_row(in, got, row), 0) << input << ", row " << r;
            ASSERT_TRUE(std::equal(rows[r].begin(), rows[r].end(), row.begin()))
                << input << ", row " << r;
        }
        // The skip asks for 2 bytes so that a single stray byte beyond the pad would show in the
        // count.
        EXPECT_EQ(in.skip(2), w.state.body_size % 2) << "only the pad byte may follow; " << input;
    }
}

} // namespace
