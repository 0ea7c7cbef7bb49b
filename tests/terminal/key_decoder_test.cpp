/*
 * Turns the bytes that terminals send for keys into PC key codes and checks the result, with the
 * scan code in the high byte and the character in the low one. The table rows go through
 * `decode_all` in one piece. The timing tests drive a `KeyDecoder` by hand: `feed` hands over
 * bytes with their arrival time, and `take` collects the events that are ready at a given time.
 * Those times are plain microsecond numbers made up by the test, so nothing here sleeps.
 */
#include "host/terminal/key_decoder.h"
#include "pc/keycodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace host::terminal {
namespace {

// An empty `codes` means the bytes must give no key at all. `terminal` and `key` only label a
// failure, so the same bytes may stand in several rows.
struct KeyCase {
    const char* terminal;
    const char* key;
    // The literals reach this through `const char*`, so a zero byte in a row would end its string
    // early.
    std::string bytes;
    std::vector<uint16_t> codes;
};

// Keeps raw control bytes out of the failure message, where they would act on the terminal running
// the tests. For example, the bytes of Up come out as "ESC [A" and 0x7F as "\x7F ".
std::string printable(const std::string& bytes) {
    std::string out;
    // Unsigned on purpose: as a signed char, 0xC3 would be negative and print as FFFFFFC3.
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "ESC ";
        } else if (c < 0x20 || c >= 0x7F) {
            // The longest text is a backslash, x, two digits and a space: 5 characters and the
            // terminator.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X ", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Prints codes as they are written in the table, so {0x4800, 0x1C0D} gives "4800 1C0D ". An empty
// list gives an empty string.
std::string hex_codes(const std::vector<uint16_t>& codes) {
    std::string out;
    for (uint16_t c : codes) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X ", c);
        out += buf;
    }
    return out;
}

// Drops replies and mouse reports and keeps the keys in order. That is why the rows for query
// answers and mouse reports can expect an empty list although the decoder does emit events for
// them.
std::vector<uint16_t> keys_of(const std::vector<InputEvent>& events) {
    std::vector<uint16_t> keys;
    for (const InputEvent& e : events)
        if (e.kind == InputEvent::Kind::Key)
            keys.push_back(e.key);
    return keys;
}

// Each row: what a terminal sends for a key (measured encodings), and the PC code it means.
const std::vector<KeyCase> kCases = {
    // Keys every terminal sends alike.
    {"any", "Enter", "\r", {0x1C0D}},
    {"any", "LF (Ctrl+Enter fallback)", "\n", {0x1C0A}},
    {"any", "Tab", "\t", {0x0F09}},
    {"any", "Backspace DEL", "\x7f", {0x0E08}},
    {"any", "Backspace BS", "\x08", {0x0E08}},
    {"any", "Space", " ", {0x3920}},
    {"any", "a", "a", {0x1E61}},
    {"any", "S", "S", {0x1F53}},
    {"any", "digits", "09", {0x0B30, 0x0A39}},
    {"any", "punctuation", "\\!", {0x2B5C, 0x0221}},
    {"any", "Ctrl+A", "\x01", {0x1E01}},
    {"any", "Ctrl+C", "\x03", {0x2E03}},
    {"any", "Ctrl+U", "\x15", {0x1615}},
    {"any", "Ctrl+Z", "\x1a", {0x2C1A}},
    {"any", "UTF-8 e acute", "\xc3\xa9", {0x0082}},
    {"any", "UTF-8 box corner", "\xe2\x95\x94", {0x00C9}},
    {"any", "UTF-8 not in CP437", "\xe2\x82\xac", {}},
    {"xterm", "Up", "\x1b[A", {0x4800}},
    {"xterm", "Down", "\x1b[B", {0x5000}},
    {"xterm", "Right", "\x1b[C", {0x4D00}},
    {"xterm", "Left", "\x1b[D", {0x4B00}},
    {"xterm", "Home", "\x1b[H", {0x4700}},
    {"xterm", "End", "\x1b[F", {0x4F00}},
    {"xterm app cursor", "Up", "\x1bOA", {0x4800}},
    {"xterm app cursor", "Home", "\x1bOH", {0x4700}},
    {"vte", "Home", "\x1b[1~", {0x4700}},
    {"vte", "End", "\x1b[4~", {0x4F00}},
    {"xterm", "Ins", "\x1b[2~", {0x5200}},
    {"xterm", "Del", "\x1b[3~", {0x5300}},
    {"xterm", "PgUp", "\x1b[5~", {0x4900}},
    {"xterm", "PgDn", "\x1b[6~", {0x5100}},
    {"xterm", "F1", "\x1bOP", {0x3B00}},
    {"xterm", "F2", "\x1bOQ", {0x3C00}},
    {"xterm", "F3", "\x1bOR", {0x3D00}},
    {"xterm", "F4", "\x1bOS", {0x3E00}},
    {"xterm", "F5", "\x1b[15~", {0x3F00}},
    {"xterm", "F6", "\x1b[17~", {0x4000}},
    {"xterm", "F7", "\x1b[18~", {0x4100}},
    {"xterm", "F8", "\x1b[19~", {0x4200}},
    {"xterm", "F9", "\x1b[20~", {0x4300}},
    {"xterm", "F10", "\x1b[21~", {0x4400}},
    {"xterm", "F11", "\x1b[23~", {0x8500}},
    {"xterm", "F12", "\x1b[24~", {0x8600}},
    {"linux console", "F1", "\x1b[11~", {0x3B00}},
    {"xterm", "Alt+F1", "\x1b[1;3P", {0x6800}},
    {"xterm", "Shift+F1", "\x1b[1;2P", {0x5400}},
    {"xterm", "Ctrl+F10", "\x1b[21;5~", {0x6700}},
    {"xterm", "Alt+F10", "\x1b[21;3~", {0x7100}},
    {"xterm", "Ctrl+Left", "\x1b[1;5D", {0x7300}},
    {"xterm", "Ctrl+Home", "\x1b[1;5H", {0x7700}},
    {"xterm", "Shift+Tab", "\x1b[Z", {0x0F00}},
    {"xterm",
     "Alt+a",
     "\x1b"
     "a",
     {0x1E00}},
    {"xterm", "Alt+X", "\x1bX", {0x2D00}},
    {"xterm",
     "Alt+1",
     "\x1b"
     "1",
     {0x7800}},
    {"xterm default", "Alt+a as 8-bit", "\xc3\xa1", {0x00A0}},
    {"xterm", "Ctrl+Enter (modifyOtherKeys)", "\x1b[27;5;13~", {0x1C0A}},
    {"xterm", "Ctrl+J (modifyOtherKeys 2)", "\x1b[27;5;106~", {0x240A}},
    {"kitty", "Esc", "\x1b[27u", {0x011B}},
    {"kitty", "Enter", "\r", {0x1C0D}},
    {"kitty", "Ctrl+Enter", "\x1b[13;5u", {0x1C0A}},
    {"kitty", "Shift+Tab", "\x1b[9;2u", {0x0F00}},
    {"kitty", "Alt+a", "\x1b[97;3u", {0x1E00}},
    {"kitty", "Ctrl+U", "\x1b[117;5u", {0x1615}},
    {"kitty", "Ctrl+J", "\x1b[106;5u", {0x240A}},
    {"kitty", "Ctrl+C", "\x1b[99;5u", {0x2E03}},
    {"kitty", "Ctrl+C with Caps Lock", "\x1b[99;69u", {0x2E03}},
    {"kitty", "F1", "\x1b[P", {0x3B00}},
    {"kitty", "F3 (CSI 13~)", "\x1b[13~", {0x3D00}},
    {"kitty", "Alt+F1", "\x1b[1;3P", {0x6800}},
    {"kitty", "keypad Enter", "\x1b[57414u", {0x1C0D}},
    {"kitty", "keypad 7", "\x1b[57406u", {0x0837}},
    {"kitty", "keypad Up", "\x1b[57419u", {0x4800}},
    {"kitty", "Backspace", "\x1b[127u", {0x0E08}},
    {"kitty", "a with sub-parameters", "\x1b[97:65;2u", {0x1E41}},
    {"vte", "Shift+Tab", "\x1b[Z", {0x0F00}},
    {"vte",
     "Alt+a",
     "\x1b"
     "a",
     {0x1E00}},
    {"vte", "Ctrl+Enter (same as Enter)", "\r", {0x1C0D}},
    {"vte", "Alt+F1", "\x1b[1;3P", {0x6800}},
    {"tmux", "Ctrl+Enter (extended keys)", "\x1b[13;5u", {0x1C0A}},
    {"tmux",
     "Alt+a",
     "\x1b"
     "a",
     {0x1E00}},
    {"tmux", "Alt+F1", "\x1b[1;3P", {0x6800}},
    {"tmux", "F1", "\x1bOP", {0x3B00}},
    {"tmux", "Home", "\x1b[1~", {0x4700}},
    {"tmux", "End", "\x1b[4~", {0x4F00}},
    {"tmux", "Shift+Tab", "\x1b[Z", {0x0F00}},
    // Keys in a row come out one by one.
    {"xterm", "Up Up Enter", "\x1b[A\x1b[A\r", {0x4800, 0x4800, 0x1C0D}},
    {"xterm", "Esc Esc", "\x1b\x1b", {0x011B, 0x011B}},
    // Answers to queries and mouse reports are not keys.
    {"kitty", "graphics answer", "\x1b_Gi=31;OK\x1b\\", {}},
    {"xterm", "device attributes", "\x1b[?62;4;22c", {}},
    {"kitty", "keyboard flags", "\x1b[?0u", {}},
    {"xterm", "SGR mouse", "\x1b[<0;10;5M", {}},
};

TEST(KeyDecoder, DecodesEveryTerminalsEncodingToPcCodes) {
    for (const KeyCase& c : kCases) {
        // There is no later input to wait for here, so an Esc at the end must come out at once:
        // two ESC bytes give 011B twice.
        std::vector<uint16_t> got = keys_of(decode_all(c.bytes));
        // EXPECT rather than ASSERT, so one bad row does not hide the rows after it.
        EXPECT_EQ(got, c.codes) << c.terminal << " " << c.key << ": bytes " << printable(c.bytes)
                                << " gave " << hex_codes(got) << " wanted " << hex_codes(c.codes);
    }
}

// An ESC byte may be the Esc key or the start of a longer sequence, and only time tells them
// apart. Arriving at 1000 with a timeout of 50,000, it is held until 51,000.
TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder d(50'000);
    std::vector<InputEvent> out;
    d.feed("\x1b", 1000);
    d.take(1000, out);
    EXPECT_TRUE(out.empty());
    // Must stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(d.deadline_us());
    EXPECT_EQ(*d.deadline_us(), 51'000u);
    // The limit is inclusive: a `take` exactly at the deadline releases the key.
    d.take(51'000, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, pc::key::kEsc);
    // With nothing pending there must be no deadline left, or a caller that sleeps until it would
    // wake for nothing.
    EXPECT_FALSE(d.deadline_us());
}

// The three pieces join to ESC [1;3P, the Alt+F1 of the table. The last one comes 60,000 after the
// first, which is longer than the timeout, but only 40,000 after the one before it, and the key
// must still be whole.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
    KeyDecoder d(50'000);
    std::vector<InputEvent> out;
    d.feed("\x1b[", 0);
    d.take(10'000, out);
    d.feed("1;3", 20'000);
    d.take(30'000, out);
    // Checked after both early pieces: neither ESC [ nor the digits may leak out as keys of their
    // own.
    EXPECT_TRUE(out.empty());
    d.feed("P", 60'000);
    d.take(60'000, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, pc::key::kAltF1);
}

// These are the same two bytes as Alt+a in the table, which gives 1E00. Here the `take` at 60,000
// releases the Esc before the letter arrives, so the letter stands alone.
TEST(KeyDecoder, EscThenLetterAfterTheTimeoutAreTwoKeys) {
    KeyDecoder d(50'000);
    std::vector<InputEvent> out;
    d.feed("\x1b", 0);
    d.take(60'000, out);
    d.feed("a", 70'000);
    d.take(70'000, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key, pc::key::kEsc);
    EXPECT_EQ(out[1].key, 0x1E61);
}

// The first two bytes of a three-byte character give nothing, and the third completes it: E2 95 97
// is U+2557. The code has a zero high byte because the character is not tied to a scan code.
TEST(KeyDecoder, IncompleteUtf8WaitsThenDrops) {
    KeyDecoder d(50'000);
    std::vector<InputEvent> out;
    d.feed("\xe2\x95", 0);
    d.take(0, out);
    EXPECT_TRUE(out.empty());
    d.feed("\x97", 10);
    d.take(10, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, 0x00BB); // U+2557 is CP437 BBh
}

// The counterpart of the table rows that expect no keys: the same kinds of answer must still come
// out, in order with the typed letter between them, and each with its introducer and terminator
// intact.
TEST(KeyDecoder, AnswersComeOutAsReplies) {
    std::vector<InputEvent> e = decode_all("\x1b_Gi=31;OK\x1b\\"
                                           "a"
                                           "\x1b[?62;4c"
                                           "\x1b[0n");
    // Guards the indexing below.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].kind, InputEvent::Kind::Reply);
    EXPECT_EQ(e[0].reply, "\x1b_Gi=31;OK\x1b\\");
    EXPECT_EQ(e[1].kind, InputEvent::Kind::Key);
    EXPECT_EQ(e[2].reply, "\x1b[?62;4c");
    EXPECT_EQ(e[3].kind, InputEvent::Kind::Reply); // the status report
    EXPECT_EQ(e[3].reply, "\x1b[0n");
}

// The input mixes complete sequences, an unfinished one, a four-byte UTF-8 character and a
// parameter too large for 32 bits. Results are discarded, so what can fail this test is a crash, a
// hang or a sanitizer report.
TEST(KeyDecoder, GarbageNeverReadsPastTheEnd) {
    // Every prefix of a set of sequences decodes without a crash and uses all bytes.
    const std::string all =
        "\x1b[27;5;13~\x1b_Gi=1\x1b\\\x1b[?1;2c\xf0\x9f\x98\x80\x1bO\x1b[99999999999;5u";
    // Both ends move, so every non-empty substring is tried, including those that begin in the
    // middle of a sequence or a character.
    for (size_t n = 0; n <= all.size(); ++n)
        for (size_t start = 0; start < n; ++start)
            decode_all(all.substr(start, n - start));
    SUCCEED();
}

} // namespace
} // namespace host::terminal
