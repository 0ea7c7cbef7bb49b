/*
 * Runs menus over typed keys and checks what is drawn, where the bar goes, which actions run and
 * what the run returns. MainMenuTest lays out seven boxes of three items, each item with an
 * action; an action does not end the run, so these tests finish with Esc. Its run_menu() builds
 * the menu anew on each call, while ran_ keeps collecting box names until it is cleared.
 * PlainMenuTest uses small menus without actions, where choosing an item ends the run with its
 * tag. Keys have to be queued before the run starts.
 */
#include "tests/kit/kit_fixture.h"

#include "io/text.h"
#include "pc/keycodes.h"

namespace kit::test {
namespace {

using pc::key::kDown;
using pc::key::kEnter;
using pc::key::kEsc;
using pc::key::kLeft;
using pc::key::kRight;
using pc::key::kUp;

// One box of the main menu. Row and column count from the window's interior, and line is the
// middle line, the only one that gets the selection character and the tag. The selection must be
// written in the case it has in line, because the drawing test looks it up there with find().
struct Box {
    const char* name;
    int row; // of the top line
    int column;
    const char* line;
    char selection;
    int tag;
};

// Seven boxes of three lines, as a title window's main menu lays them out.
constexpr Box kBoxes[] = {
    {"Exit", 9, 7, "\xB3 Exit Program  \xB3", 'x', 100},
    {"Picture", 9, 29, "\xB3 Show Picture  \xB3", 'S', 101},
    {"Sequence", 9, 52, "\xB3 Show Sequence \xB3", 'h', 102},
    {"New", 14, 7, "\xB3 New Sequence  \xB3", 'q', 104},
    {"Edit", 14, 29, "\xB3 Edit Sequence \xB3", 'E', 105},
    {"Info", 14, 52, "\xB3  System Info  \xB3", 'I', 103},
    {"Paste", 19, 29, "\xB3  Paste Image  \xB3", 'P', 106},
};
// A corner, fifteen line characters and a corner make 17 cells, as wide as the middle lines and
// the bar.
const std::string kTopLine = "\xDA" + std::string(15, '\xC4') + "\xBF";
const std::string kBottomLine = "\xC0" + std::string(15, '\xC4') + "\xD9";

class MainMenuTest : public KitTest {
protected:
    // The window covers the whole screen and its border takes the outer cells, so interior (0, 0)
    // is screen (1, 1).
    void SetUp() override { kit_->open_window({0, 0, 24, 79, BorderStyle::Double, 0x71, 0x71}); }

    // Runs the seven-box menu over the typed keys; each action records its box's name.
    MenuResult run_menu(uint8_t bar_attr = 0x71, int initial_tag = 101) {
        // Room for exactly seven boxes of three items, which lets the extra add() below be
        // refused.
        Menu menu(*kit_, 21);
        for (const Box& b : kBoxes) {
            auto action = [this, name = b.name] { ran_.push_back(name); };
            // The border lines are items too, with the box's action but no selection character and
            // tag 0. The bar can therefore rest on them, and Enter there runs the box.
            EXPECT_TRUE(
                menu.add({b.row, b.column, kTopLine, 0, 0, ItemFlags::None, action, 0, 12}));
            EXPECT_TRUE(menu.add(
                {b.row + 1, b.column, b.line, b.selection, b.tag, ItemFlags::None, action, 0, 12}));
            EXPECT_TRUE(
                menu.add({b.row + 2, b.column, kBottomLine, 0, 0, ItemFlags::None, action, 0, 12}));
        }
        EXPECT_FALSE(menu.add({})) << "the menu holds the number it began with";
        // The default bar attribute equals the normal 0x71, so the bar does not stand out. Tests
        // that look for it pass 0x1E, which no other part of the menu uses.
        menu.end({initial_tag, MenuMovement::TwoDimensional, 17, 0, 0x71, 0x74, 0x78, bar_attr});
        MenuResult r;
        try {
            r = menu.run();
        } catch (const pc::SessionEnd&) {
            // Caught here so that a missing key fails the test with a clear message; the result
            // then keeps its default values.
            ADD_FAILURE() << "the menu asked for more keys than were typed";
        }
        return r;
    }
    // Screen position of the cells drawn in `bar_attr`, the first of them.
    std::pair<int, int> bar_at(uint8_t bar_attr) {
        // The scan goes row by row from the left, so the first hit is the bar's left end. {-1, -1}
        // means that no cell has the attribute.
        auto f = frame();
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if (f.at(r, c).attr == bar_attr)
                    return {r, c};
        return {-1, -1};
    }

    std::vector<std::string> ran_;
};

TEST_F(MainMenuTest, ItemsAreDrawnWithTheSelectionCharacterMarkedExceptUnderTheBar) {
    type({kEsc});
    run_menu();
    for (const Box& b : kBoxes) {
        // Screen row and column are one more than the window's interior coordinates.
        EXPECT_EQ(text(b.row + 1, b.column + 1, 17), kTopLine) << b.name;
        EXPECT_EQ(text(b.row + 2, b.column + 1, 17), b.line) << b.name;
        EXPECT_EQ(text(b.row + 3, b.column + 1, 17), kBottomLine) << b.name;
        int mark = int(std::string(b.line).find(b.selection));
        for (int i = 0; i < 17; ++i) {
            // The bar starts on tag 101, whose mark it covers. For the others the mark is where
            // find() puts it: 'q' is at index 8 of the New box's line, so screen column 7 + 1 + 8
            // = 16 is drawn in 0x74.
            bool marked = b.tag != 101 && i == mark;
            EXPECT_EQ(attr(b.row + 2, b.column + 1 + i), marked ? 0x74 : 0x71)
                << b.name << " cell " << i;
        }
    }
}

TEST_F(MainMenuTest, SelectionCharactersInEitherCaseRunTheirBoxAtOnce) {
    for (const Box& b : kBoxes) {
        // Each box starts clean, so names or keys left over from a failed round cannot spoil the
        // next.
        ran_.clear();
        feeder_.keys.clear();
        // Both cases are typed in one run, so the box's name is recorded twice before Esc ends it.
        type_text(std::string(1, char(std::tolower(b.selection))));
        type_text(std::string(1, io::ascii_upper(char(b.selection))));
        type({kEsc});
        MenuResult r = run_menu(0x1E);
        EXPECT_EQ(ran_, (std::vector<std::string>{b.name, b.name})) << b.name;
        EXPECT_EQ(r.error, KitError::Escape);
        EXPECT_EQ(bar_at(0x1E), (std::pair<int, int>{b.row + 2, b.column + 1}))
            << "the bar stays on " << b.name << " after its action";
    }
}

TEST_F(MainMenuTest, EnterOnABorderLineRunsThatBox) {
    // The bar starts on interior row 10. Down goes to 11, the bottom line of Picture, and two Ups
    // go to 9, its top line. Three Downs then pass 10 and 11 and cross the gap to 14, the top line
    // of Edit.
    type({kDown, kEnter, kUp, kUp, kEnter, kDown, kDown, kDown, kEnter, kEsc});
    run_menu();
    EXPECT_EQ(ran_, (std::vector<std::string>{"Picture", "Picture", "Edit"}));
}

struct MoveCase {
    const char* name;
    int initial_tag;
    std::vector<uint16_t> keys;
    int row, column; // interior position of the item the bar ends on
};

class MenuMovementTest : public MainMenuTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MenuMovementTest, ArrowsGoToTheNearestItemInTheirDirection) {
    for (uint16_t k : GetParam().keys)
        feeder_.keys.push_back(k);
    type({kEsc});
    run_menu(0x1E, GetParam().initial_tag);
    EXPECT_EQ(bar_at(0x1E), (std::pair<int, int>{GetParam().row + 1, GetParam().column + 1}))
        << GetParam().name;
    EXPECT_TRUE(ran_.empty());
}

// Rows and columns here are interior ones. From Picture at row 10, seven Downs visit 11, 14, 15,
// 16, 19, 20 and 21, and an eighth changes nothing. Paste starts at row 20 with no box beside it,
// so Left and Right go to row 16, the nearest line in the outer columns. Down from New's last line
// moves across to Paste, as nothing lies straight below.
INSTANTIATE_TEST_SUITE_P(
    TwoDimensions, MenuMovementTest,
    ::testing::Values(MoveCase{"left", 101, {kLeft}, 10, 7},
                      MoveCase{"right", 101, {kRight}, 10, 52}, MoveCase{"up", 101, {kUp}, 9, 29},
                      MoveCase{"down into the next box", 101, {kDown, kDown}, 14, 29},
                      MoveCase{"down to the last line",
                               101,
                               {kDown, kDown, kDown, kDown, kDown, kDown, kDown},
                               21,
                               29},
                      MoveCase{"down stops at the bottom",
                               101,
                               {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown},
                               21,
                               29},
                      MoveCase{"left from paste", 106, {kLeft}, 16, 7},
                      MoveCase{"right from paste", 106, {kRight}, 16, 52},
                      MoveCase{"left at the left edge stays", 100, {kLeft}, 10, 7},
                      MoveCase{"up at the top stays", 102, {kUp, kUp}, 9, 52},
                      MoveCase{"down from the lower left box", 104, {kDown, kDown}, 19, 29},
                      MoveCase{"right then left comes back", 105, {kRight, kLeft}, 15, 29}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores. The cast keeps isalnum() from
        // getting a negative value.
        for (char& c : n)
            if (!isalnum(uint8_t(c)))
                c = '_';
        return n;
    });

TEST_F(MainMenuTest, EscEndsTheRunWithTheEscapeCode) {
    type({kRight, kEsc});
    MenuResult r = run_menu();
    EXPECT_EQ(r.error, KitError::Escape);
    EXPECT_FALSE(r.tag);
    EXPECT_EQ(kit_->last_error(), KitError::Escape);
    EXPECT_TRUE(ran_.empty());
}

TEST_F(MainMenuTest, HelpKeyWithoutHandlerIsIgnoredAndWithOneSeesTheItemsCategory) {
    type({pc::key::kF1, kEsc});
    run_menu();
    EXPECT_TRUE(ran_.empty());
    std::vector<uint16_t> seen;
    kit_->set_help_category(7);
    kit_->set_help_handler([&] { seen.push_back(kit_->help_category()); });
    // The items carry category 12, the last value given to add(), and that is what the handler
    // sees instead of the 7 set outside.
    type({pc::key::kF1, kEsc});
    run_menu();
    EXPECT_EQ(seen, (std::vector<uint16_t>{12}));
    EXPECT_EQ(kit_->help_category(), 7) << "the run gives back the category it found";
}

class PlainMenuTest : public KitTest {
protected:
    // With the border at row 2 and column 2, interior (0, 0) is screen (3, 3).
    void SetUp() override { kit_->open_window({2, 2, 12, 40, BorderStyle::Single, 0x1F, 0x17}); }
};

TEST_F(PlainMenuTest, AnItemWithoutActionEndsTheRunWithItsTag) {
    // Two ways to choose Beta: moving the bar and pressing Enter, or typing its letter, which
    // needs no Enter.
    for (auto keys : {std::vector<uint16_t>{kDown, kEnter}, std::vector<uint16_t>{0x3062}}) {
        for (uint16_t k : keys)
            feeder_.keys.push_back(k);
        Menu menu(*kit_, 3);
        menu.add({0, 0, "Alpha", 'A', 1});
        menu.add({1, 0, "Beta", 'B', 2});
        menu.add({2, 0, "Gamma", 'G', 3});
        menu.end({1, MenuMovement::Vertical, 0, 0, 0x17, 0x1E, 0x18, 0x70});
        MenuResult r = menu.run();
        EXPECT_EQ(r.error, KitError::None);
        EXPECT_EQ(r.tag, 2);
        EXPECT_EQ(kit_->last_error(), KitError::None);
    }
}

TEST_F(PlainMenuTest, NotSelectableItemsAreSkippedAndDrawnInTheirAttribute) {
    // The g must do nothing, since Gone cannot be chosen. The bar starts on Alpha, Down passes
    // over Gone to Omega, and Enter returns 3.
    type({0x2267 /* g */, kDown, kEnter});
    Menu menu(*kit_, 3);
    menu.add({0, 0, "Alpha", 'A', 1});
    menu.add({1, 0, "Gone", 'G', 2, ItemFlags::NotSelectable});
    menu.add({2, 0, "Omega", 'O', 3});
    menu.end({2, MenuMovement::Vertical, 10, 1, 0x17, 0x1E, 0x18, 0x70});
    EXPECT_EQ(menu.current(), 0) << "the initial tag names an item the bar cannot rest on";
    MenuResult r = menu.run();
    EXPECT_EQ(r.tag, 3);
    // Interior row 1 is screen row 4. The text starts one cell in, so column 4 holds the G that
    // would otherwise be marked in 0x1E.
    EXPECT_EQ(attr(4, 3), 0x18);
    EXPECT_EQ(attr(4, 4), 0x18) << "no mark on an item that cannot be chosen";
    // The second run of the same menu starts with the bar where the first left it, on Omega.
    MenuResult again = [&] {
        type({kUp, kEnter});
        return menu.run();
    }();
    EXPECT_EQ(again.tag, 1) << "Up from Omega skips Gone";
}

TEST_F(PlainMenuTest, BarCoversItsWidthWithTheTextAtItsPosition) {
    type({kEsc});
    Menu menu(*kit_, 2);
    menu.add({0, 0, "One", 'n', 1});
    menu.add({0, 12, "Two", 'T', 2});
    menu.end({1, MenuMovement::Horizontal, 8, 2, 0x17, 0x1E, 0x18, 0x70});
    menu.run();
    // A bar of 8 cells with the text at position 2 gives two blanks, the three letters and three
    // blanks.
    EXPECT_EQ(text(3, 3, 8), "  One   ");
    for (int c = 3; c < 11; ++c)
        EXPECT_EQ(attr(3, c), 0x70) << c;
    EXPECT_EQ(text(3, 15, 8), "  Two   ");
    // Interior column 12 is screen column 15, and two cells further on stands the marked T.
    EXPECT_EQ(attr(3, 17), 0x1E);
    EXPECT_EQ(attr(3, 18), 0x17);
}

TEST_F(PlainMenuTest, OrderedMovementWrapsAndIgnoresTheOtherArrows) {
    auto run_keys = [&](MenuMovement movement, std::vector<uint16_t> keys) {
        for (uint16_t k : keys)
            feeder_.keys.push_back(k);
        type({kEnter});
        Menu menu(*kit_, 3);
        menu.add({0, 0, "A", 0, 1});
        menu.add({0, 4, "B", 0, 2});
        menu.add({0, 8, "C", 0, 3});
        menu.end({1, movement, 0, 0, 0x17, 0x1E, 0x18, 0x70});
        return menu.run().tag;
    };
    EXPECT_EQ(run_keys(MenuMovement::Horizontal, {kLeft}), 3);
    EXPECT_EQ(run_keys(MenuMovement::Horizontal, {kRight, kDown, kUp}), 2);
    // Three Downs go from A to B, C and back to A, and Right is ignored. The items share one row,
    // so vertical movement follows the order of adding, not the position.
    EXPECT_EQ(run_keys(MenuMovement::Vertical, {kDown, kDown, kDown, kRight}), 1);
    EXPECT_EQ(run_keys(MenuMovement::Vertical, {kUp}), 3);
}

TEST_F(PlainMenuTest, GreyArrowsAndKeypadEnterWorkLikeTheOthers) {
    type({0x50E0 /* grey Down */, 0xE00D /* keypad Enter */});
    Menu menu(*kit_, 2);
    menu.add({0, 0, "Save", 'S', 1});
    menu.add({1, 0, "Quit", 'Q', 2});
    menu.end({1, MenuMovement::Vertical, 0, 0, 0x17, 0x1E, 0x18, 0x70});
    EXPECT_EQ(menu.run().tag, 2);
}

TEST_F(PlainMenuTest, HotKeyChoosesItsItem) {
    type({pc::key::kF10});
    Menu menu(*kit_, 2);
    menu.add({0, 0, "Save", 'S', 1});
    // F10 is this item's hot key: it ends the run with tag 2 although the bar starts on Save.
    menu.add({1, 0, "Quit", 'Q', 2, ItemFlags::None, {}, pc::key::kF10});
    menu.end({1, MenuMovement::Vertical, 0, 0, 0x17, 0x1E, 0x18, 0x70});
    EXPECT_EQ(menu.run().tag, 2);
}

} // namespace
} // namespace kit::test
