// UTF-8 both ways and ASCII case, including malformed and cut-short input.

#include "io/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes come from C string literals, which end at the first zero byte, so a row for U+0000
// would need its length given.
struct Utf8Case {
    char32_t code_point;
    std::string bytes;
};

// The last three rows sit on the edges between lengths: U+007F is the last code point of one byte,
// U+0080 the first of two, U+FFFF the last of three.
const Utf8Case kUtf8Cases[] = {
    {U'A', "A"},
    {U'\u00E4', "\xC3\xA4"},             // ä
    {U'\u2591', "\xE2\x96\x91"},         // light shade
    {U'\U0001F600', "\xF0\x9F\x98\x80"}, // four bytes
    {U'\u007F', "\x7F"},
    {U'\u0080', "\xC2\x80"},
    {U'\uFFFF', "\xEF\xBF\xBF"},
};

TEST(Text, Utf8EncodesAndDecodesEveryLength) {
    for (const Utf8Case& c : kUtf8Cases) {
        std::string out;
        io::append_utf8(out, c.code_point);
        EXPECT_EQ(out, c.bytes) << "U+" << std::hex << uint32_t(c.code_point);
        io::Utf8Step step = io::decode_utf8(c.bytes);
        EXPECT_EQ(step.length, c.bytes.size()) << "U+" << std::hex << uint32_t(c.code_point);
        EXPECT_EQ(step.code_point, c.code_point) << "U+" << std::hex << uint32_t(c.code_point);
        EXPECT_FALSE(step.cut_short);
    }
}

// The length tells a caller how far to step before decoding again. F0 announces four bytes; after
// F0 9F the 41 does not fit, so two bytes are dropped and decoding can go on at the 41, which may
// be a good letter.
TEST(Text, Utf8MalformedBytesAreDroppedUpToTheFirstThatDoesNotBelong) {
    struct Case {
        std::string bytes;
        std::size_t length;
        bool cut_short;
    };
    const Case cases[] = {
        {"\x80", 1, false},             // a continuation byte alone
        {"\xFF\x80", 1, false},         // no lead at all
        {"\xE2\x41", 1, false},         // the second byte is not a continuation
        {"\xF0\x9F\x41\x80", 2, false}, // the third is not
        {"\xE2\x96", 2, true},          // the rest has not come yet
        {"\xF0", 1, true},
    };
    for (const Case& c : cases) {
        io::Utf8Step step = io::decode_utf8(c.bytes);
        EXPECT_FALSE(step.code_point) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.length, c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(step.cut_short, c.cut_short) << testing::PrintToString(c.bytes);
    }
    // Nothing to decode gives length 0, so a loop that advances by the length has to test for the
    // end itself.
    EXPECT_EQ(io::decode_utf8(std::string_view{}).length, 0u);
}

TEST(Text, AsciiUpperCaseLeavesEveryOtherByteAlone) {
    EXPECT_EQ(io::ascii_upper("picture\\moon.lbm ~1"), "PICTURE\\MOON.LBM ~1");
    // The counter is an int because a uint8_t could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char want = b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : c;
        EXPECT_EQ(io::ascii_upper(c), want) << b;
        EXPECT_EQ(io::ascii_upper(static_cast<uint8_t>(b)), static_cast<uint8_t>(want)) << b;
    }
    EXPECT_TRUE(io::ascii_equal_ignoring_case("Directory", "DIRECTORY"));
    EXPECT_FALSE(io::ascii_equal_ignoring_case("\x84", "\x8E")) << "code page 437 ä and Ä";
    // A common start is not enough; the lengths must match too.
    EXPECT_FALSE(io::ascii_equal_ignoring_case("FILE", "FILES"));
}

} // namespace
