/*
 * Checks the script language as plain text, with no PC running: key names become 16-bit codes,
 * lines become typed steps, and quoted input is escaped for display. Parsing gives a list of
 * lines, each with its step and line number, and an error string that is empty on success. Errors
 * start with the number of the offending line, which the tests match as a prefix. The escaping
 * matters because such an error can repeat bytes from the script.
 */
#include "host/script.h"
#include "pc/keycodes.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptKeys, NamesGiveThePcCodes) {
    // The high byte is the scan code and the low byte the character: Esc is 0x01 and 0x1B. Arrows
    // and function keys have no character, so their low byte is 0. Case counts for letters: "S"
    // gives 0x53, the shifted character.
    const std::pair<const char*, uint16_t> cases[] = {
        {"Esc", 0x011B},       {"Enter", 0x1C0D}, {"Tab", 0x0F09},    {"Shift+Tab", 0x0F00},
        {"Backspace", 0x0E08}, {"Space", 0x3920}, {"Up", 0x4800},     {"Down", 0x5000},
        {"Left", 0x4B00},      {"Right", 0x4D00}, {"Home", 0x4700},   {"End", 0x4F00},
        {"PgUp", 0x4900},      {"PgDn", 0x5100},  {"Ins", 0x5200},    {"Del", 0x5300},
        {"F1", 0x3B00},        {"F10", 0x4400},   {"Alt+F1", 0x6800}, {"Ctrl+Enter", 0x1C0A},
        {"Ctrl+U", 0x1615},    {"x", 0x2D78},     {"S", 0x1F53},      {"5", 0x0635},
    };
    for (auto [name, code] : cases)
        EXPECT_EQ(host::key_code_for_name(name), code) << name;
    // The whole name has to match; a known key name with something after it is refused.
    EXPECT_EQ(host::key_code_for_name("F11x"), std::nullopt);
    EXPECT_EQ(host::key_code_for_name("Hyper"), std::nullopt);
}

TEST(Script, ParsesEachCommand) {
    auto s = host::parse_script("# start\n"
                                "key Down x3\n"
                                "  key x\n"
                                "type C:\\Pic é\n"
                                "wait 250\n"
                                "disk a\n"
                                "screen out/menu.txt\n"
                                "shot out/pic.png\n"
                                "eject b\n");
    ASSERT_EQ(s.error, "");
    // Nine lines give eight steps, as the comment line leaves none.
    ASSERT_EQ(s.lines.size(), 8u);
    // std::get throws when the step holds another type, so each of these reads also checks the
    // kind of step.
    auto key = std::get<host::KeyPress>(s.lines[0].step);
    EXPECT_EQ(key.code, pc::key::kDown);
    EXPECT_EQ(key.count, 3);
    EXPECT_EQ(s.lines[0].line_number, 2);
    EXPECT_EQ(std::get<host::KeyPress>(s.lines[1].step).code, 0x2D78);
    // The UTF-8 "é" is two bytes in the script but becomes the single PC character 0x82.
    EXPECT_EQ(std::get<host::TypeText>(s.lines[2].step).text, "C:\\Pic \x82");
    EXPECT_EQ(std::get<host::WaitTime>(s.lines[3].step).ms, 250u);
    // Drive letters are raised to upper case. "disk" and "eject" share one step type and differ
    // only in the eject flag.
    EXPECT_EQ(std::get<host::ChangeDisk>(s.lines[4].step).drive, 'A');
    EXPECT_FALSE(std::get<host::ChangeDisk>(s.lines[4].step).eject);
    EXPECT_EQ(std::get<host::ChangeDisk>(s.lines[7].step).drive, 'B');
    EXPECT_TRUE(std::get<host::ChangeDisk>(s.lines[7].step).eject);
    EXPECT_EQ(std::get<host::DumpScreen>(s.lines[5].step).file, "out/menu.txt");
    EXPECT_EQ(std::get<host::TakeShot>(s.lines[6].step).file, "out/pic.png");
}

TEST(Script, ParsesMouseCommands) {
    using Kind = host::MouseStep::Kind;
    struct Case {
        const char* line;
        Kind kind;
        int row, column, to_row, to_column;
        bool right;
        int notches;
    };
    // Fields a command does not use stay 0. Wheel notches are negative for up and positive for
    // down, and a missing count means one. The second click shows that runs of spaces and tabs
    // separate words.
    const Case cases[] = {
        {"mouse 3 14", Kind::Move, 3, 14, 0, 0, false, 0},
        {"click 24 79", Kind::Click, 24, 79, 0, 0, false, 0},
        {"click  5\t6 right", Kind::Click, 5, 6, 0, 0, true, 0},
        {"drag 1 2 10 20", Kind::Drag, 1, 2, 10, 20, false, 0},
        {"wheel up", Kind::Wheel, 0, 0, 0, 0, false, -1},
        {"wheel down x3", Kind::Wheel, 0, 0, 0, 0, false, 3},
    };
    for (const Case& c : cases) {
        auto s = host::parse_script(c.line);
        ASSERT_EQ(s.error, "") << c.line;
        ASSERT_EQ(s.lines.size(), 1u);
        auto m = std::get<host::MouseStep>(s.lines[0].step);
        EXPECT_EQ(m.kind, c.kind) << c.line;
        EXPECT_EQ(m.row, c.row) << c.line;
        EXPECT_EQ(m.column, c.column) << c.line;
        EXPECT_EQ(m.to_row, c.to_row) << c.line;
        EXPECT_EQ(m.to_column, c.to_column) << c.line;
        EXPECT_EQ(m.right, c.right) << c.line;
        EXPECT_EQ(m.notches, c.notches) << c.line;
    }
    // Too few or too many words, a wrong word, a zero count, a count without its "x" and an
    // oversized row are all refused.
    for (const char* bad :
         {"mouse 3", "mouse 3 4 right", "click a b", "click 1 2 left", "wheel sideways",
          "wheel up x0", "wheel up 3", "drag 1 2 3", "mouse 1000 2", "click 1 2 3"})
        EXPECT_EQ(host::parse_script(bad).error.rfind("line 1:", 0), 0u) << bad;
}

TEST(Script, ErrorsNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"key Enter\nkey Hyper\n", "line 2:"},
        {"\n\nwait soon\n", "line 3:"},
        {"key Down x0\n", "line 1:"},
        {"jump 3\n", "line 1:"},
        {"screen\n", "line 1:"},
        {"disk 12\n", "line 1:"},
        {"eject\n", "line 1:"},
        // Counts that would wrap or run for ever.
        {"key Down x2147483648\n", "line 1:"},
        {"key Down x4294967295\n", "line 1:"},
        {"key Down x4294967296\n", "line 1:"},
        {"key Down x100001\n", "line 1:"},
        {"key Down x-1\n", "line 1:"},
    };
    for (auto [text, prefix] : cases) {
        auto s = host::parse_script(text);
        EXPECT_EQ(s.error.rfind(prefix, 0), 0u) << text << " gave '" << s.error << "'";
    }
}

TEST(Script, RepeatCountsUpToTheLimitAreKept) {
    // 100000 is the largest count accepted; the test above has 100001 refused.
    auto s = host::parse_script("key Down x100000\nkey Up x1\n");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(std::get<host::KeyPress>(s.lines[0].step).count, 100000);
    EXPECT_EQ(std::get<host::KeyPress>(s.lines[1].step).count, 1);
}

TEST(Script, QuotedInputReachesTheTerminalEscaped) {
    // Valid UTF-8 passes unchanged, but control characters are escaped even when validly encoded,
    // and broken or overlong sequences are escaped byte by byte. A backslash is not doubled. The
    // literals before "31m" are split because a hex escape would otherwise swallow the digits 3
    // and 1.
    const std::pair<std::string, std::string> cases[] = {
        {"plain C:\\PICTURE", "plain C:\\PICTURE"},
        {"\x1b]2;TITLE\x07", "\\x1B]2;TITLE\\x07"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"del\x7f", "del\\x7F"},
        {"\x9b"
         "31m",
         "\\x9B31m"}, // a raw C1 CSI
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"}, // C1 CSI as UTF-8
        {"caf\xc3\xa9 \xe2\x94\x80", "caf\xc3\xa9 \xe2\x94\x80"},
        {"cut \xe2\x94", "cut \\xE2\\x94"},
        {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(host::printable(in), want) << in;
    // A script error quotes the line; shown through printable it carries no Esc.
    auto s = host::parse_script("key \x1b]2;TITLE\x07\n");
    // Without this check an empty error would pass the search below for the wrong reason.
    ASSERT_NE(s.error, "");
    EXPECT_EQ(host::printable(s.error).find('\x1b'), std::string::npos) << s.error;
}

} // namespace
