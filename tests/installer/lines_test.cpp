/*
 * Feeds byte strings to LineReader through a callback and checks the lines it hands back: CR LF
 * folded to a newline, a 0x1A byte ending the input, and long lines cut at 254 characters.
 * read_all drains one reader into a vector, and both tests compare that vector with the lines
 * expected.
 */
#include "installer/lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace installer {
namespace {

std::vector<std::string> read_all(const std::string& bytes) {
    std::size_t at = 0;
    // The cast to uint8_t keeps bytes from 0x80 up positive; with a signed char, 0xFF would
    // otherwise come out as -1, the end mark.
    LineReader reader([&]() -> int { return at < bytes.size() ? uint8_t(bytes[at++]) : -1; });
    std::vector<std::string> lines;
    std::string line;
    while (reader.read_line(line))
        lines.push_back(line);
    return lines;
}

std::string show(const std::string& s) {
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

TEST(LineReader, ReadsTextLines) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The literals break after \x1A because a hex escape takes in all hex digits that follow, the
    // B included.
    const std::vector<Case> cases = {
        {"", {}},
        {"A\nB\n", {"A\n", "B\n"}},
        {"A\r\nB\r\n", {"A\n", "B\n"}},
        {"A\n\nB", {"A\n", "\n", "B"}},
        {"A\rB\n", {"A\rB\n"}},
        {"A\r", {"A\r"}},
        {"A\r\x1A"
         "B\n",
         {"A\r"}},
        {"A\n\x1A"
         "B\n",
         {"A\n"}},
        {"\r\n\r\n", {"\n", "\n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_all(c.bytes), c.lines) << "bytes: \"" << show(c.bytes) << "\"";
}

TEST(LineReader, SplitsLongLinesAt254Characters) {
    std::string first = "MESSAGE " + std::string(246, 'x'); // 254 characters
    std::string rest = "MESSAGE " + std::string(38, 'y');   // 46 more: 300 in all
    auto lines = read_all(first + rest + "\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], rest + "\n");

    // A line of exactly 254 characters leaves its newline as an empty line.
    lines = read_all(first + "\nNEXT\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "\n");
    EXPECT_EQ(lines[2], "NEXT\n");

    // CR LF counts as the one character it reads as.
    lines = read_all(std::string(253, 'z') + "\r\nNEXT\r\n");
    // 253 letters and the folded newline make 254, so no empty line comes before NEXT.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(253, 'z') + "\n");
}

} // namespace
} // namespace installer
