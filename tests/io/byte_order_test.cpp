// Byte order: loads, stores, stream reads and writes, and record fields agree on every byte.

#include "io/byte_order.h"
#include "io/memory_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// A row holds four bytes and what they read as in both orders. The 16-bit values cover the first
// two bytes and the 32-bit ones all four.
struct Case {
    std::array<uint8_t, 4> bytes;
    uint16_t be16, le16;
    uint32_t be32, le32;
};

// The middle rows differ in all four bytes, so a swapped pair shows up. FF 01 80 7F also has high
// bits set: a load that sign-extended a byte while combining it would spoil the bits above.
const Case kCases[] = {
    {{0x00, 0x00, 0x00, 0x00}, 0x0000, 0x0000, 0x00000000, 0x00000000},
    {{0x12, 0x34, 0x56, 0x78}, 0x1234, 0x3412, 0x12345678, 0x78563412},
    {{0xFF, 0x01, 0x80, 0x7F}, 0xFF01, 0x01FF, 0xFF01807F, 0x7F8001FF},
    {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
};

TEST(ByteOrder, LoadsAndStoresAgreeOnEveryByte) {
    for (const Case& c : kCases) {
        const uint8_t* p = c.bytes.data();
        EXPECT_EQ(io::load_be16(p), c.be16) << std::hex << c.be32;
        EXPECT_EQ(io::load_le16(p), c.le16) << std::hex << c.be32;
        EXPECT_EQ(io::load_be32(p), c.be32) << std::hex << c.be32;
        EXPECT_EQ(io::load_le32(p), c.le32) << std::hex << c.be32;

        std::array<uint8_t, 4> out{};
        io::store_be32(out.data(), c.be32);
        EXPECT_EQ(out, c.bytes);
        io::store_le32(out.data(), c.le32);
        EXPECT_EQ(out, c.bytes);
        // Cleared so that the bytes compared next come from the two 16-bit stores and are not left
        // over from the 32-bit ones.
        out = {};
        io::store_be16(out.data(), c.be16);
        // The table has no 16-bit value for the last two bytes, so they make a round trip instead:
        // 56 78 loads as 0x7856 and has to be stored as 56 78 again.
        io::store_le16(out.data() + 2, io::load_le16(p + 2));
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(ByteOrder, StreamsReadWhatTheyWroteAndStopAtTheEnd) {
    io::MemoryOutputStream out;
    io::write_be16(out, 0x1234);
    io::write_le16(out, 0x1234);
    io::write_be32(out, 0x89ABCDEF);
    io::write_le32(out, 0x89ABCDEF);
    const std::vector<uint8_t> expected = {0x12, 0x34, 0x34, 0x12, 0x89, 0xAB,
                                           0xCD, 0xEF, 0xEF, 0xCD, 0xAB, 0x89};
    ASSERT_EQ(out.bytes(), expected);

    // The stream carries no widths or markers, so the reads must follow the writes in order and
    // size: 2 + 2 + 4 + 4 uses up the twelve bytes.
    io::MemoryInputStream in(out.bytes());
    uint16_t a = 0, b = 0;
    uint32_t c = 0, d = 0;
    EXPECT_TRUE(io::read_be16(in, a));
    EXPECT_TRUE(io::read_le16(in, b));
    EXPECT_TRUE(io::read_be32(in, c));
    EXPECT_TRUE(io::read_le32(in, d));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x1234);
    EXPECT_EQ(c, 0x89ABCDEFu);
    EXPECT_EQ(d, 0x89ABCDEFu);

    // Three bytes left: a 32-bit read fails and leaves the value alone.
    const std::vector<uint8_t> short_bytes = {1, 2, 3};
    io::MemoryInputStream tail(short_bytes);
    // Not zero, so a read that cleared the value before failing would be noticed.
    uint32_t untouched = 7;
    EXPECT_FALSE(io::read_be32(tail, untouched));
    EXPECT_EQ(untouched, 7u);
}

// A record as the formats declare theirs: fields at fixed offsets, mixed widths and orders.
namespace record {
inline constexpr std::size_t kSize = 12;
using Magic = io::Be32<0>;
using Count = io::Le16<4>;
using Delta = io::Be16s<6>;
using Flags = io::U8<8>;
using Length = io::Le32<8>; // overlaps Flags on purpose: the low byte of a little-endian word
} // namespace record

TEST(ByteOrder, RecordFieldsSitAtTheirOffsetsInTheirOrder) {
    // The four stores below cover all twelve bytes: 0-3, 4-5, 6-7 and 8-11.
    std::array<uint8_t, record::kSize> bytes{};
    const std::span<uint8_t, record::kSize> out(bytes);
    record::Magic::store(out, 0x464F524D); // "FORM"
    record::Count::store(out, 0x0102);
    // -2 in 16 bits is 0xFFFE, and the high byte goes first: FF at offset 6, FE at 7.
    record::Delta::store(out, -2);
    record::Length::store(out, 0xA0B0C0D0);
    const std::array<uint8_t, record::kSize> expected = {'F',  'O',  'R',  'M',  0x02, 0x01,
                                                         0xFF, 0xFE, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(bytes, expected);

    const std::span<const uint8_t, record::kSize> in(bytes);
    EXPECT_EQ(record::Magic::load(in), 0x464F524Du);
    EXPECT_EQ(record::Count::load(in), 0x0102);
    EXPECT_EQ(record::Delta::load(in), -2);
    EXPECT_EQ(record::Flags::load(in), 0xD0);
    EXPECT_EQ(record::Length::load(in), 0xA0B0C0D0u);
    // Offset 8 plus four bytes is 12. Moving or widening the last field without changing kSize
    // stops the build here.
    static_assert(record::Length::kEnd == record::kSize);
}

} // namespace
