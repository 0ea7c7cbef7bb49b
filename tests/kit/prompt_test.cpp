/*
 * Checks the one-key prompt: which keys it accepts, what it returns and echoes, and how the cursor
 * looks while it waits. Keys are queued before ask_char is called, because the call returns only
 * once it has read an answer. The question is printed first and leaves the cursor on the proposed
 * answer, which is where the prompt echoes.
 */
#include "tests/kit/kit_fixture.h"

#include "pc/keycodes.h"
#include "pc/pc.h"

namespace kit::test {
namespace {

using namespace pc::key;

class PromptTest : public KitTest {
protected:
    // The confirmation of a form: a 5 x 45 window, the question on its second line.
    void open_question() {
        kit_->open_window({10, 17, 14, 61, BorderStyle::Single, 0x1F, 0x1F});
        // The newline moves to the second interior row, screen row 12. The closing backspace puts
        // the cursor back on the Y, so that the answer overwrites it.
        kit_->print("\n");
        print_centred_controls(*kit_, "Is this information correct? \x1B"
                                      "A\x3E"
                                      "Y\b");
    }
};

TEST_F(PromptTest, TheProposedAnswerStandsInItsAttributeWithTheCursorOnIt) {
    kit_->hide_cursor();
    open_question();
    pc::TextFrame shown;
    // Takes the screen while the prompt waits for its key, as the cursor is visible only during
    // that time.
    feeder_.on_key_wait = [&] { shown = frame(); };
    type({kEnter});
    EXPECT_EQ(ask_char(*kit_, "YyNn>", 'Y'), 'Y');
    // 30 cells centred in 43: from interior column 6, so the Y at screen column 18 + 35.
    EXPECT_EQ(text(12, 24, 30), "Is this information correct? Y");
    EXPECT_EQ(shown.at(12, 53).ch, 'Y');
    EXPECT_EQ(shown.at(12, 53).attr, 0x3E);
    EXPECT_EQ(shown.at(12, 52).attr, 0x1F);
    EXPECT_EQ(std::pair(shown.cursor_row, shown.cursor_column), std::pair(12, 53));
    EXPECT_TRUE(shown.cursor_visible);
    EXPECT_EQ(attr(12, 53), 0x3E) << "the echo is in the same attribute";
    EXPECT_EQ(ch(12, 54), ' ');
    EXPECT_TRUE(kit_->cursor_hidden()) << "hidden again after the prompt";
}

TEST_F(PromptTest, KeysAreComparedInUpperCaseNationalLettersToo) {
    struct Case {
        const char* set;
        uint16_t key;
        char expected;
    };
    // The result is the character as it stands in the set, not the key typed: n gives N, the first
    // entry that matches in upper case. The low byte of a key is its character, 0 for F5.
    for (Case c :
         {Case{"YyNn>", 0x314E /* N */, 'N'}, Case{"YyNn>", 0x316E /* n */, 'N'},
          Case{"YyNn>", 0x1579 /* y */, 'Y'}, Case{"\x84", 0x008E /* A diaeresis */, '\x84'},
          Case{"\x8E", 0x0084 /* a diaeresis */, '\x8E'}}) {
        kit_->close_all_windows();
        open_question();
        type({0x1E61 /* a: ignored */, 0x3F00 /* F5: ignored */, c.key});
        EXPECT_EQ(ask_char(*kit_, c.set, 'Y'), c.expected) << std::hex << c.key;
        EXPECT_EQ(ch(12, 53), uint8_t(c.expected)) << "echoed over the proposal";
    }
}

TEST_F(PromptTest, EscGivesNothingAndLeavesTheProposalAlone) {
    open_question();
    type({kEsc});
    EXPECT_EQ(ask_char(*kit_, "YyNn>", 'Y'), 0);
    EXPECT_EQ(ch(12, 53), 'Y');
}

TEST_F(PromptTest, PrintedWidthCountsWhatTakesCells) {
    struct Case {
        std::string_view text;
        int width;
    };
    // The width is the furthest column reached, not the final position or the number of
    // characters: "ab", two backspaces and "xyz" give 3, not 5.
    for (Case c : {Case{"abc", 3},
                   Case{"ab\x1B"
                        "A\x3E"
                        "c",
                        3},
                   Case{"abc\b", 3}, Case{"ab\b\bxyz", 3}, Case{"\x1B", 0}, Case{"a\x1BZb", 2}})
        EXPECT_EQ(printed_width(c.text), c.width) << c.text;
}

} // namespace
} // namespace kit::test
