/*
 * Checks where text lands when it is printed into a window: wrapping, scrolling, control
 * characters, attributes, cutting and centring. SetUp opens two windows, and calls without a
 * window id then act on the one opened last, so the tests print into the message window and read
 * the result back from the screen. Interior positions count from 0: interior row r and column c
 * are screen row 11 + r and column 6 + c.
 */
#include "tests/kit/kit_fixture.h"

namespace kit::test {
namespace {

// The installer's screen: a backdrop and a message window of 9 x 69 with a shadow.
class PrintTest : public KitTest {
protected:
    void SetUp() override {
        backdrop_ = *kit_->open_window({0, 0, 24, 79, BorderStyle::Double, 0x1F, 0x17});
        kit_->print_centred(backdrop_, 1, 0x1F, "Program Install");
        message_ = *kit_->open_window({10, 5, 20, 75, BorderStyle::Single, 0x3F, 0x31});
        kit_->set_shadow(true, 0x08);
    }
    // The message window's interior row as text.
    std::string line(int row) { return text(11 + row, 6, 69); }
    // Rows are compared over the full interior width, so the expected text is filled with blanks
    // to 69; a longer string would be cut without notice.
    static std::string padded(std::string s) {
        s.resize(69, ' ');
        return s;
    }

    WindowId backdrop_;
    WindowId message_;
};

TEST_F(PrintTest, FirstOutputStartsAtTheInteriorTopLeftInTheTextAttribute) {
    kit_->printf("%s -> %s\n", "MAIN", "C:\\PROG");
    EXPECT_EQ(line(0), padded("MAIN -> C:\\PROG"));
    EXPECT_EQ(ch(11, 6), 'M');
    EXPECT_EQ(attr(11, 6), 0x31);
    auto info = kit_->window_info(message_);
    EXPECT_EQ(info->cursor_row, 1);
    EXPECT_EQ(info->cursor_column, 0);
}

TEST_F(PrintTest, LongTextWrapsAtTheRightEdge) {
    std::string long_text(72, 'x');
    // Index 68 is the last that fits, at screen column 6 + 68 = 74. Index 69 starts the next row,
    // which gets 72 - 69 = 3 characters.
    long_text[68] = 'E';
    long_text[69] = 'N';
    kit_->print(long_text);
    EXPECT_EQ(line(0), std::string(68, 'x') + "E");
    EXPECT_EQ(line(1), padded("Nxx"));
    EXPECT_EQ(ch(11, 75), 0xB3) << "the border is not written over";
}

TEST_F(PrintTest, ALineThatFillsTheWidthThenANewlineTakesOneRow) {
    // The 69th character must leave the wrap pending. If it moved the cursor to row 1 at once, the
    // newline would move it again and b would land on row 2.
    kit_->print(std::string(69, 'a') + "\nb");
    EXPECT_EQ(line(0), std::string(69, 'a'));
    EXPECT_EQ(line(1), padded("b"));
}

TEST_F(PrintTest, TheTenthLineScrollsTheInteriorOnly) {
    auto before = frame();
    for (int i = 1; i <= 9; ++i)
        kit_->printf("line %d\n", i);
    EXPECT_EQ(line(0), padded("line 1"));
    EXPECT_EQ(line(8), padded("line 9"));
    kit_->printf("line %d\n", 10);
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(line(r), padded("line " + std::to_string(r + 2))) << "row " << r;
    auto after = frame();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            if (r >= 11 && r <= 19 && c >= 6 && c <= 74)
                continue;
            ASSERT_EQ(after.at(r, c), before.at(r, c))
                << "outside the interior at " << r << "," << c;
        }
}

TEST_F(PrintTest, NewlinesAtTheLastRowScrollOncePerLine) {
    kit_->move_cursor(8, 0);
    // A is written on row 8, and the two line ends push it up to row 6 with the empty line kept
    // between it and B.
    kit_->print("A\n\nB");
    EXPECT_EQ(line(6), padded("A"));
    EXPECT_EQ(line(7), padded(""));
    EXPECT_EQ(line(8), padded("B"));
}

struct ControlCase {
    const char* name;
    std::string input;
    std::string first_line;
};

class ControlTest : public PrintTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTest, ControlCharactersMoveTheOutputPosition) {
    kit_->print(GetParam().input);
    EXPECT_EQ(line(0), padded(GetParam().first_line)) << GetParam().name;
}

// Tab stops lie 8 columns apart; from column 8, already a stop, the tab goes on to 16. Backspace
// moves without erasing, so X replaces c. Literals are split before A and b because these are hex
// digits and would be read as part of the escape in front of them.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlTest,
    ::testing::Values(ControlCase{"tab", "a\tb\tc", "a       b       c"},
                      ControlCase{"tab at a stop", "12345678\tb", "12345678        b"},
                      ControlCase{"backspace", "abc\bX", "abX"},
                      ControlCase{"backspace at the left edge", "\bX", "X"},
                      ControlCase{"carriage return", "abc\rX", "Xbc"},
                      ControlCase{"esc A takes its attribute byte",
                                  "a\x1B"
                                  "A\x4E"
                                  "b",
                                  "ab"},
                      ControlCase{"unknown esc code is skipped", "a\x1BZb", "ab"}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may hold letters, digits and underscores, so "tab at a stop" becomes
        // tab_at_a_stop.
        for (char& c : n)
            if (!isalnum(uint8_t(c)))
                c = '_';
        return n;
    });

TEST_F(PrintTest, EscAChangesTheAttributeOfWhatFollows) {
    kit_->print("a\x1B"
                "A\x4E"
                "b");
    kit_->print("c");
    EXPECT_EQ(attr(11, 6), 0x31);
    EXPECT_EQ(attr(11, 7), 0x4E);
    EXPECT_EQ(attr(11, 8), 0x4E) << "the attribute stays for later output";
    EXPECT_EQ(kit_->window_info(message_)->text_attr, 0x4E);
}

TEST_F(PrintTest, BellSoundsTheSpeakerAndPrintsNothing) {
    kit_->print("a\ab");
    EXPECT_EQ(line(0), padded("ab"));
    EXPECT_EQ(feeder_.beeps(), 1);
    ASSERT_FALSE(feeder_.tones_hz.empty());
    EXPECT_EQ(feeder_.tones_hz.back(), 0u) << "the speaker falls silent again";
}

TEST_F(PrintTest, FormattedOutputIsCutAt255Characters) {
    std::string big(300, 'z');
    kit_->printf("%s", big.c_str());
    // 255 characters: three full rows of 69 and 48 on the fourth.
    EXPECT_EQ(line(3), padded(std::string(48, 'z')));
}

TEST_F(PrintTest, PrintAtIsCutAtTheRightBorderAndKeepsTheCursor) {
    kit_->print("xy");
    // Interior column 65 is screen column 71, so four characters fit before the border at 75.
    kit_->print_at(message_, 2, 65, "abcdefgh", 0x3E);
    EXPECT_EQ(text(13, 71, 5), "abcd\xB3");
    EXPECT_EQ(attr(13, 71), 0x3E);
    kit_->print_at(message_, 3, 0, "plain");
    EXPECT_EQ(attr(14, 6), 0x31);
    kit_->print("z");
    EXPECT_EQ(line(0), padded("xyz"));
}

TEST_F(PrintTest, PrintCentredOnAWindowRowLeavesCursorAndAttribute) {
    EXPECT_EQ(text(2, 1, 78), std::string(31, ' ') + "Program Install" + std::string(32, ' '));
    EXPECT_EQ(attr(2, 32), 0x1F);
    EXPECT_EQ(attr(2, 31), 0x17);
    // (69 - 3) / 2 = 33 blanks go before the text, which puts it at screen column 6 + 33 = 39.
    kit_->print_centred(message_, 4, 0x3E, "mid");
    EXPECT_EQ(text(15, 39, 3), "mid");
    auto info = kit_->window_info(message_);
    EXPECT_EQ(info->cursor_row, 0);
    EXPECT_EQ(info->text_attr, 0x31);
}

TEST_F(PrintTest, PrintCentredOnTheCurrentRowUsesTheTextAttribute) {
    kit_->move_cursor(5, 10);
    kit_->print_centred("abcd");
    EXPECT_EQ(line(5), padded(std::string(32, ' ') + "abcd"));
    EXPECT_EQ(attr(16, 38), 0x31);
}

} // namespace
} // namespace kit::test
