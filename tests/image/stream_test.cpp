// The buffered streams: reads that cross refills, peeking, and seekable output.

#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>

namespace vi = viewer::image;
using namespace image_test;

namespace {

// Hands out at most `step` bytes per refill, as a slow device or pipe might.
class TrickleInputStream final : public io::InputStream {
public:
    // The stream keeps a reference to the bytes and no copy, so the caller's vector must outlive
    // it.
    TrickleInputStream(const Bytes& bytes, std::size_t step) : bytes_(bytes), step_(step) {}

protected:
    std::size_t refill(std::uint8_t* buffer, std::size_t capacity) override {
        // The smallest of the three limits wins. With 10 bytes left, a step of 7 and a large
        // buffer, two refills give 7 and then 3; after that the remainder is 0, and a refill of 0
        // bytes marks the end.
        const std::size_t take = std::min({capacity, step_, bytes_.size() - offset_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset_), take, buffer);
        offset_ += take;
        return take;
    }

private:
    const Bytes& bytes_;
    std::size_t step_;
    std::size_t offset_ = 0;
};

TEST(Stream, BytesReadSkippedAndPeekedAcrossRefillsComeInOrder) {
    std::mt19937 rng(3);
    // Three buffers' worth plus 77 bytes, so that even the largest step needs several refills and
    // the last one comes up short.
    const Bytes data = random_bytes(rng, 3 * io::kStreamBufferSize + 77);
    for (std::size_t step :
         {std::size_t{1}, std::size_t{3}, std::size_t{5000}, io::kStreamBufferSize}) {
        TrickleInputStream in(data, step);
        std::size_t at = 0;
        Bytes got;
        while (at < data.size()) {
            std::uint8_t ahead[5];
            const std::size_t seen = in.peek(ahead, 5);
            // Peeking must not move the stream, and it may return fewer than 5 bytes only when
            // fewer are left in the data, however small the refills are.
            ASSERT_EQ(seen, std::min<std::size_t>(5, data.size() - at)) << "step " << step;
            ASSERT_TRUE(
                std::equal(ahead, ahead + seen, data.begin() + static_cast<std::ptrdiff_t>(at)));
            // The position picks the call: get() takes 0 to 1, read() takes 1 to 1001, skip()
            // takes 1001 to 1018, and from there reads and skips alternate.
            switch (at % 3) {
            case 0:
                ASSERT_EQ(in.get(), data[at]) << "at " << at << " step " << step;
                at += 1;
                break;
            case 1: {
                const std::size_t n = std::min<std::size_t>(1000, data.size() - at);
                Bytes part(n);
                ASSERT_EQ(in.read(part.data(), n), n);
                ASSERT_TRUE(std::equal(part.begin(), part.end(),
                                       data.begin() + static_cast<std::ptrdiff_t>(at)));
                at += n;
                break;
            }
            default: {
                const std::size_t n = std::min<std::size_t>(17, data.size() - at);
                ASSERT_EQ(in.skip(n), n);
                at += n;
            }
            }
        }
        // Having taken the last byte is not yet the end: at_end() turns true only once a get() has
        // come back with -1.
        EXPECT_FALSE(in.at_end());
        EXPECT_EQ(in.get(), -1);
        EXPECT_TRUE(in.at_end());
        std::uint8_t none;
        EXPECT_EQ(in.peek(&none, 1), 0u);
        EXPECT_EQ(in.skip(5), 0u);
    }
}

TEST(Stream, PictureReadsTheSameThroughATrickle) {
    // Header, pad byte look-ahead and rows all cross refill boundaries here.
    std::mt19937 rng(8);
    Bytes rows;
    for (int r = 0; r < 40; ++r) {
        // Under ByteRun1 a control byte of 0x7F announces 128 literal bytes, exactly one row of
        // 1024 pixels in one plane.
        append(rows, Bytes{0x7F});
        append(rows, random_bytes(rng, 128));
    }
    const Bytes file = form("ILBM", {chunk("ANNO", {'a'}), bmhd({1024, 40, 1, 0, 1}),
                                     chunk("CMAP", colours(2)), chunk("BODY", rows)});
    for (std::size_t step : {1, 2, 7}) {
        TrickleInputStream in(file, step);
        vi::ImageDescriptor d;
        vi::ColourMap map;
        ASSERT_EQ(vi::iff_read_header(in, d, map), 0) << "step " << step;
        ASSERT_EQ(d.width, 1024);
        vi::RowBuffer row;
        for (int r = 0; r < 40; ++r) {
            ASSERT_EQ(vi::iff_read_row(in, d, row), 0) << "row " << r << " step " << step;
            // Each packed row takes 129 bytes, so row r has its pixels at 129 * r + 1, just past
            // the control byte.
            ASSERT_TRUE(std::equal(row.begin(), row.begin() + 128, rows.begin() + 129 * r + 1));
        }
        EXPECT_EQ(in.get(), -1);
    }
}

TEST(Stream, OutputSeekOverwritesAndKeepsTheLength) {
    io::MemoryOutputStream out;
    for (int i = 0; i < 40000; ++i) {
        out.put(static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(out.position(), 40000u);
    EXPECT_TRUE(out.seek(3));
    const std::uint8_t patch[] = {0xAA, 0xBB};
    out.write(patch, 2);
    EXPECT_EQ(out.position(), 5u);
    const Bytes& bytes = out.bytes();
    // Seeking back and writing two bytes moves the position to 5 but must not cut off the 39995
    // bytes behind it.
    ASSERT_EQ(bytes.size(), 40000u);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[3], 0xAA);
    EXPECT_EQ(bytes[4], 0xBB);
    EXPECT_EQ(bytes[5], 5);
    EXPECT_EQ(bytes[39999], static_cast<std::uint8_t>(39999));
}

} // namespace
