// ByteRun1: the packer's output byte for byte, and the decoder's handling of every control
// byte, of overlong runs and of runs that would pass the row buffer.

#include "io/memory_stream.h"
#include "tests/image/iff_bytes.h"
#include "viewer/image/ilbm.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vi = viewer::image;
using image_test::Bytes;
using image_test::hex;

namespace {

// Reads hex cells separated by white space; an empty text gives an empty row. A cell that does not
// start with a hex digit makes stoul throw.
Bytes parse_hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string cell;
    while (in >> cell) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(cell, nullptr, 16)));
    }
    return out;
}

// The round brackets choose the constructor that takes a count and a value; braces would be read
// as a list of bytes.
Bytes repeat(std::uint8_t value, std::size_t count) {
    return Bytes(count, value);
}

// Neighbouring bytes always differ, so the packer finds no run here. Values wrap after 255, and
// distinct(129) ends in 0x80.
Bytes distinct(std::size_t count) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(i);
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        image_test::append(out, p);
    }
    return out;
}

// pack_row advances both pointers it is given, so they are checked against the row's end and the
// returned size. The 16 bytes of slack let an output slightly over the bound still land inside the
// vector, where the size check of the many-rows test can see it.
Bytes pack(const Bytes& row) {
    Bytes out(vi::packed_bound(static_cast<std::uint32_t>(row.size())) + 16, 0xEE);
    const std::uint8_t* source = row.data();
    std::uint8_t* destination = out.data();
    const std::uint32_t produced =
        vi::pack_row(source, destination, static_cast<std::uint32_t>(row.size()));
    EXPECT_EQ(source, row.data() + row.size()) << "source pointer not advanced past the row";
    EXPECT_EQ(destination, out.data() + produced) << "destination pointer not past the output";
    out.resize(produced);
    return out;
}

// The packing rule written out step by step as a state machine over a pending buffer, to hold
// the production packer to on many rows.
Bytes reference_pack(const Bytes& row) {
    // For 41 42 43 43 43 44, the third 43 makes three equal bytes from position 2, so 41 42 goes
    // out as 01 41 42 and a run begins. The 44 ends it as FE 43 and is itself left over as 00 44.
    // The row must not be empty, because its first byte is read before the loop.
    Bytes out;
    // A run can begin at position 125 at the latest and is written once 129 bytes from there are
    // pending, so at most 254 places are used.
    std::uint8_t pending[300];
    int pending_len = 1;
    pending[0] = row[0];
    std::uint8_t previous = row[0];
    int equal_from = 0;
    bool run = false;
    // A literal block of m bytes has the control byte m - 1, so 128 bytes give 7F.
    auto literal = [&](int m) {
        out.push_back(static_cast<std::uint8_t>(m - 1));
        out.insert(out.end(), pending, pending + m);
    };
    // A run of m bytes has the control byte 1 - m taken as eight bits: 3 gives FE and 128 gives
    // 81.
    auto run_of = [&](int m) {
        out.push_back(static_cast<std::uint8_t>(1 - m));
        out.push_back(previous);
    };
    std::int32_t remaining = static_cast<std::int32_t>(row.size()) - 1;
    std::size_t next = 1;
    while (remaining > 0) {
        const std::uint8_t v = row[next++];
        pending[pending_len++] = v;
        if (!run) {
            // The full block is tested before the run. With 126 different bytes and then five F0,
            // two of the F0 therefore fill the literal block, and only the remaining three become
            // a run.
            if (pending_len > 128) {
                literal(pending_len - 1);
                pending[0] = v;
                pending_len = 1;
                equal_from = 0;
            } else if (v != previous) {
                equal_from = pending_len - 1;
            } else if (pending_len - equal_from >= 3) {
                if (equal_from > 0) {
                    literal(equal_from);
                }
                run = true;
            }
        } else if (v != previous || pending_len - equal_from > 128) {
            // The new byte is already pending but does not belong to the run, hence the - 1. The
            // run's value still comes from previous, which must not be updated until after this
            // call.
            run_of(pending_len - 1 - equal_from);
            pending[0] = v;
            pending_len = 1;
            equal_from = 0;
            run = false;
        }
        previous = v;
        --remaining;
    }
    // At the end of the row all pending bytes belong to the open block, so nothing is subtracted.
    // Two equal bytes left over stay literal, as in the tail of 130 equal bytes: 01 5A 5A.
    if (run) {
        run_of(pending_len - equal_from);
    } else {
        literal(pending_len);
    }
    return out;
}

struct PackCase {
    const char* name;
    Bytes row;
    Bytes packed;
};

const std::vector<PackCase>& pack_cases() {
    static const std::vector<PackCase> cases = {
        {"three equal inside", parse_hex("41 42 43 43 43 44"), parse_hex("01 41 42 FE 43 00 44")},
        {"two pairs and a run", parse_hex("01 01 02 02 02 02 03 01 01"),
         parse_hex("01 01 01 FD 02 02 03 01 01")},
        {"two equal leading bytes stay literal", parse_hex("43 43 44"), parse_hex("02 43 43 44")},
        {"three equal", parse_hex("43 43 43"), parse_hex("FE 43")},
        {"single byte", parse_hex("41"), parse_hex("00 41")},
        {"128 equal", repeat(0x5A, 128), parse_hex("81 5A")},
        {"129 equal", repeat(0x5A, 129), parse_hex("81 5A 00 5A")},
        {"130 equal", repeat(0x5A, 130), parse_hex("81 5A 01 5A 5A")},
        {"131 equal", repeat(0x5A, 131), parse_hex("81 5A FE 5A")},
        {"128 different", distinct(128), concat({parse_hex("7F"), distinct(128)})},
        {"129 different", distinct(129),
         concat({parse_hex("7F"), distinct(128), parse_hex("00 80")})},
        {"run straddling a full literal block", concat({distinct(126), repeat(0xF0, 5)}),
         concat({parse_hex("7F"), distinct(126), parse_hex("F0 F0 FE F0")})},
        {"all-zero 80-byte plane row", repeat(0, 80), parse_hex("B1 00")},
    };
    return cases;
}

void PrintTo(const PackCase& c, std::ostream* os) {
    *os << c.name;
}

class PackRowTest : public testing::TestWithParam<PackCase> {};

TEST_P(PackRowTest, ProducesTheExpectedBytes) {
    const PackCase& c = GetParam();
    const Bytes got = pack(c.row);
    EXPECT_EQ(got, c.packed) << "row:      " << hex(c.row) << "\nexpected: " << hex(c.packed)
                             << "\ngot:      " << hex(got);
}

// GoogleTest accepts only letters, digits and underscores in these names, so other characters are
// replaced: "three equal" becomes three_equal. Names must still differ after that.
INSTANTIATE_TEST_SUITE_P(ByteRun1, PackRowTest, testing::ValuesIn(pack_cases()),
                         [](const testing::TestParamInfo<PackCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// The fixed seed repeats the same rows on each run, with lengths from 1 to 1100. This is also
// where the packed size is held to packed_bound.
TEST(ByteRun1, PackerAgreesWithTheStepByStepRuleOnManyRows) {
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::size_t length = 1 + rng() % 1100;
        const Bytes row = trial % 3 == 0 ? image_test::random_bytes(rng, length, 3)
                                         : image_test::runny_bytes(rng, length);
        const Bytes got = pack(row);
        const Bytes want = reference_pack(row);
        ASSERT_EQ(got, want) << "row: " << hex(row, 400);
        ASSERT_LE(got.size(), vi::packed_bound(static_cast<std::uint32_t>(length)));
    }
}

// Decodes `packed` as one ByteRun1 plane row of a picture `width` pixels wide.
struct Decoded {
    // 0 for a row decoded in full, -1 when a run passes the row's end or the data stops early.
    std::int16_t result;
    vi::RowBuffer row;
    int next_byte; // the byte the stream offers after the row
};

// A next_byte of 0xEE means that the decoder stopped exactly behind the packed data: reading too
// little leaves a packed byte there, and reading too much consumes the marker.
Decoded decode(const Bytes& packed, std::uint16_t width, std::uint8_t compression = 1) {
    Bytes stream = packed;
    stream.push_back(0xEE); // marks where the row's data ends
    io::MemoryInputStream in(stream);
    vi::ImageDescriptor d;
    d.width = width;
    d.planes = 1;
    d.compression = compression;
    Decoded out{};
    out.row.fill(0x55); // the decoder must clear what it does not write
    out.result = vi::iff_read_row(in, d, out.row);
    out.next_byte = in.get();
    return out;
}

TEST(ByteRun1, PackedRowsDecodeBackToTheRow) {
    std::mt19937 rng(777);
    for (int trial = 0; trial < 500; ++trial) {
        // The widest row, 8192 pixels, needs 1024 bytes and fills the row buffer completely.
        const std::uint16_t width = static_cast<std::uint16_t>(1 + rng() % 8192);
        const std::uint32_t length = vi::plane_row_bytes(width);
        const Bytes row = image_test::runny_bytes(rng, length);
        const Bytes packed = pack(row);
        const Decoded got = decode(packed, width);
        ASSERT_EQ(got.result, 0) << "packed: " << hex(packed);
        ASSERT_EQ(got.next_byte, 0xEE) << "packed: " << hex(packed);
        ASSERT_TRUE(std::equal(row.begin(), row.end(), got.row.begin())) << "row: " << hex(row);
        ASSERT_TRUE(std::all_of(got.row.begin() + length, got.row.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

struct UnpackCase {
    const char* name;
    std::uint16_t width;
    Bytes packed;
    std::int16_t result;
    Bytes row_start; // the first bytes of the row buffer; the rest must be zero
};

// The control byte limits count to 1 to 128; 129 would give 80, which is skipped instead of
// starting a literal.
Bytes literal_block(std::size_t count, std::uint8_t first) {
    Bytes out{static_cast<std::uint8_t>(count - 1)};
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
    return out;
}

Bytes counting(std::size_t count, std::uint8_t first) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<std::uint8_t>(first + i));
    }
    return out;
}

// Width 16 makes a 2-byte row, yet a literal of 5 must leave all 5 bytes in the buffer and return
// -1. Where the buffer itself ends, 7 x 128 + 103 = 999 bytes are already in place, so 25 bytes of
// the last run are kept. Even then the rest of the run has to be consumed from the stream.
const std::vector<UnpackCase>& unpack_cases() {
    static const std::vector<UnpackCase> cases = {
        {"128 is skipped", 16, parse_hex("80 00 41 80 00 42"), 0, parse_hex("41 42")},
        {"128 before and between runs", 32, parse_hex("80 FF 41 80 80 FF 42"), 0,
         parse_hex("41 41 42 42")},
        {"255 repeats twice", 16, parse_hex("FF 41"), 0, parse_hex("41 41")},
        {"129 repeats 128 times", 1024, parse_hex("81 41"), 0, repeat(0x41, 128)},
        {"127 copies 128 literals", 1024, literal_block(128, 1), 0, counting(128, 1)},
        {"literal 3 past the row end", 16, literal_block(5, 1), -1, counting(5, 1)},
        {"run 3 past the row end", 16, parse_hex("FC 07"), -1, repeat(0x07, 5)},
        // 7 runs of 128, a literal of 103, then a run of 128 starting at byte 999 of a
        // 1000-byte row: the run is cut at the 1024-byte buffer's end.
        {"run cut at the buffer end", 8000,
         concat({repeat(0, 0), parse_hex("81 AA 81 AA 81 AA 81 AA 81 AA 81 AA 81 AA"),
                 literal_block(103, 0), parse_hex("81 CC")}),
         -1, concat({repeat(0xAA, 896), counting(103, 0), repeat(0xCC, 25)})},
        {"literal cut at the buffer end", 8000,
         concat({parse_hex("81 AA 81 AA 81 AA 81 AA 81 AA 81 AA 81 AA"), literal_block(103, 0),
                 literal_block(128, 0x10)}),
         -1, concat({repeat(0xAA, 896), counting(103, 0), counting(25, 0x10)})},
        {"exactly the whole buffer", 8192,
         [] {
             Bytes b;
             for (int i = 0; i < 8; ++i) {
                 image_test::append(b, parse_hex("81 AB"));
             }
             return b;
         }(),
         0, repeat(0xAB, 1024)},
    };
    return cases;
}

void PrintTo(const UnpackCase& c, std::ostream* os) {
    *os << c.name;
}

class UnpackRowTest : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackRowTest, DecodesAndConsumesExactlyTheRowsData) {
    const UnpackCase& c = GetParam();
    const Decoded got = decode(c.packed, c.width);
    const std::string input = "width " + std::to_string(c.width) + ", data " + hex(c.packed);
    EXPECT_EQ(got.result, c.result) << input;
    EXPECT_EQ(got.next_byte, 0xEE) << "the row's data was not consumed exactly; " << input;
    // The start of the buffer is compared with the expected bytes and the remainder with zero, so
    // together the two checks cover the whole buffer, including bytes behind the picture's own
    // row.
    EXPECT_TRUE(std::equal(c.row_start.begin(), c.row_start.end(), got.row.begin()))
        << input << "\nrow: " << hex(Bytes(got.row.begin(), got.row.begin() + 64));
    EXPECT_TRUE(std::all_of(got.row.begin() + static_cast<std::ptrdiff_t>(c.row_start.size()),
                            got.row.end(), [](std::uint8_t b) { return b == 0; }))
        << "bytes behind the decoded data are not zero; " << input;
}

INSTANTIATE_TEST_SUITE_P(ByteRun1, UnpackRowTest, testing::ValuesIn(unpack_cases()),
                         [](const testing::TestParamInfo<UnpackCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// A width of 64 asks for 8 bytes. The data lacks, in turn, any control byte, two of four literals,
// the value of a run, and whatever should follow a complete literal and a skipped 80.
TEST(ByteRun1, DataEndingInsideARowIsAnError) {
    for (const Bytes& packed :
         {parse_hex(""), parse_hex("03 01 02"), parse_hex("FD"), parse_hex("01 01 02 80")}) {
        io::MemoryInputStream in(packed);
        vi::ImageDescriptor d;
        d.width = 64;
        d.compression = 1;
        vi::RowBuffer row;
        EXPECT_EQ(vi::iff_read_row(in, d, row), -1) << "data: " << hex(packed);
        EXPECT_TRUE(in.at_end()) << "data: " << hex(packed);
    }
}

} // namespace
