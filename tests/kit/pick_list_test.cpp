/*
 * Checks choosing an entry from a list in a pop-up window, and asking for a single character. The
 * tests look into a running list through on_key_wait, which fires before a key is handed over:
 * with one key left in the queue, the screen shows the list just as the final Enter will find it.
 * Fixed cases cover drawing, Esc and the starting entry, while a parameter table covers moving,
 * scrolling and letter jumps.
 */
#include "tests/kit/kit_fixture.h"

#include "pc/keycodes.h"

namespace kit::test {
namespace {

using namespace pc::key;

// Seven entries are two more than the five interior rows of window().
const std::vector<std::string> kResolutions = {"320 x 200", "320 x 256", "640 x 200", "640 x 256",
                                               "640 x 350", "640 x 480", "800 x 600"};

class StringPickTest : public KitTest {
protected:
    PickWindow window() {
        PickWindow w{{16, 5, 22, 23, BorderStyle::Double, 0x1F, 0x17}, 0x70};
        // The window is opened inside pick_string(), so the shadow is switched on from this
        // callback.
        w.on_open = [this] { kit_->set_shadow(true); };
        return w;
    }
};

TEST_F(StringPickTest, ArrowsAndEnterChooseAnItemAndTheScreenComesBack) {
    paint_pattern();
    auto before = dump(frame());
    pc::TextFrame shown;
    // Only Enter is left when the size is 1, so both Downs have already been handled.
    feeder_.on_key_wait = [&] {
        if (feeder_.keys.size() == 1)
            shown = frame();
    };
    type({kDown, kDown, kEnter});
    auto chosen = pick_string(*kit_, window(), kResolutions, 0);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(kit_->last_error(), KitError::None);
    EXPECT_EQ(dump(frame()), before);
    // While it ran: entries from the interior's top, a blank before each, the bar on the
    // current one across the interior, and the shadow from the open function.
    EXPECT_EQ(shown.at(17, 7).ch, '3');
    // Row 17 shows entry 0 and row 19 entry 2, "640 x 200". Columns 6 and 22 are the two ends of
    // the interior, so the checks below prove that the bar spans all of it.
    EXPECT_EQ(shown.at(19, 7).ch, '6');
    EXPECT_EQ(shown.at(19, 6).attr, 0x70);
    EXPECT_EQ(shown.at(19, 22).attr, 0x70);
    EXPECT_EQ(shown.at(18, 6).attr, 0x17);
    // Row 23 is just below the window's bottom border, where the shadow falls.
    EXPECT_EQ(shown.at(23, 10).attr, 0x08);
}

TEST_F(StringPickTest, EscChoosesNothingWithTheEscapeCode) {
    type({kDown, kEsc});
    auto result = pick_string(*kit_, window(), kResolutions, 3);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), KitError::Escape);
    EXPECT_EQ(kit_->last_error(), KitError::Escape);
    // The window must be closed on the Esc path as well.
    EXPECT_EQ(kit_->open_window_count(), 0);
}

TEST_F(StringPickTest, InitialItemIsWhereTheBarStarts) {
    type({kEnter});
    EXPECT_EQ(pick_string(*kit_, window(), kResolutions, 5), 5);
}

struct ScrollCase {
    const char* name;
    std::vector<uint16_t> keys;
    int chosen;
    int first_shown; // the entry on the interior's first row when it was chosen
};

class ListScrollTest : public KitTest, public ::testing::WithParamInterface<ScrollCase> {};

// Twenty entries "A00".."T19" (each starting with its own letter, two starting with "B")
// in a window of five interior rows.
TEST_P(ListScrollTest, KeysMoveAndScrollTheList) {
    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(std::string(1, char('A' + i)) + std::to_string(i));
    items[3] = "b3"; // a second entry starting with B, in lower case
    for (uint16_t k : GetParam().keys)
        feeder_.keys.push_back(k);
    type({kEnter});
    std::string first_row;
    feeder_.on_key_wait = [&] {
        if (feeder_.keys.size() == 1)
            first_row = text(3, 12, 4);
    };
    // The border is at row 2 and column 10, and a blank comes before each entry, so the first
    // entry's text starts at row 3, column 12.
    auto chosen =
        pick_string(*kit_, {2, 10, 8, 30, BorderStyle::Single, 0x1F, 0x17, 0x70}, items, 0);
    EXPECT_EQ(chosen, GetParam().chosen) << GetParam().name;
    // text() returns four cells, so a shorter entry is padded: "B1" is compared as "B1" and two
    // blanks.
    EXPECT_EQ(
        first_row,
        items[size_t(GetParam().first_shown)].substr(0, 4) +
            std::string(4 - std::min<size_t>(4, items[size_t(GetParam().first_shown)].size()), ' '))
        << GetParam().name;
}

// The list scrolls no further than it must: five Downs reach entry 5 with 1 to 5 showing, and s
// jumps to 18 with 14 at the top. A page moves the bar and the top by five. A letter searches on
// from the current entry, so B finds 1 and then b finds 3, and from the end a wraps round to 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, ListScrollTest,
    ::testing::Values(ScrollCase{"down past the page", {kDown, kDown, kDown, kDown, kDown}, 5, 1},
                      ScrollCase{"up at the top stays", {kUp}, 0, 0},
                      ScrollCase{"page down", {kPgDn}, 5, 5},
                      ScrollCase{"page down twice then up", {kPgDn, kPgDn, kPgUp}, 5, 5},
                      ScrollCase{"end", {kEnd}, 19, 15},
                      ScrollCase{"page down at the end", {kEnd, kPgDn}, 19, 15},
                      ScrollCase{"home after end", {kEnd, kHome}, 0, 0},
                      ScrollCase{"letter jumps", {0x1F73 /* s */}, 18, 14},
                      ScrollCase{"same letter goes to the next", {0x3042, 0x3062}, 3, 0},
                      ScrollCase{"letter wraps round", {kEnd, 0x1E61 /* a */}, 0, 0},
                      ScrollCase{"letter without entry does nothing", {0x2D78 /* x */}, 0, 0}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(uint8_t(c)))
                c = '_';
        return n;
    });

TEST_F(StringPickTest, AskCharEchoesTheCharacterOfTheSetItMatched) {
    struct Case {
        uint16_t key;
        char expected;
        const char* echo;
    };
    // A small y comes back as 'Y', although the set holds 'y' too. Enter gives the default 'Y',
    // and Esc gives 0 and leaves a blank.
    for (Case c : {Case{0x1579 /* y */, 'Y', "Y"}, Case{0x314E /* N */, 'N', "N"},
                   Case{0x1C0D, 'Y', "Y"}, Case{0x011B, 0, " "}, Case{0x343E /* > */, '>', ">"}}) {
        kit_->close_all_windows();
        auto id = kit_->open_window({5, 5, 9, 40, BorderStyle::Single, 0x1F, 0x17});
        // The a is not in the set, so the prompt waits on and the second key answers.
        type({0x1E61 /* a: ignored */, c.key});
        EXPECT_EQ(ask_char(*kit_, "YyNn>", 'Y'), c.expected) << std::hex << c.key;
        EXPECT_EQ(text(6, 6, 1), c.echo) << std::hex << c.key;
        (void)id;
    }
}

} // namespace
} // namespace kit::test
