#include "session.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct Box {
    int row;    // screen row of the top line
    int column; // screen column
    const char* text;
    int selection_offset; // where the selection character sits in the text line
    char selection;
};

// The seven boxes on the screen: window coordinates plus one for the border.
const std::array<Box, 7> kBoxes{{
    {10, 8, "│ Exit Program  │", 3, 'x'},
    {10, 30, "│ Show Picture  │", 2, 'S'},
    {10, 53, "│ Show Sequence │", 3, 'h'},
    {15, 8, "│ New Sequence  │", 8, 'q'},
    {15, 30, "│ Edit Sequence │", 2, 'E'},
    {15, 53, "│  System Info  │", 10, 'I'},
    {20, 30, "│  Paste Image  │", 3, 'P'},
}};
constexpr int kExit = 0, kShowPicture = 1, kShowSequence = 2, kSystemInfo = 5, kPaste = 6;

class MainMenuTest : public ::testing::Test {
protected:
    test::SessionResult run(const std::string& script, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--drive", "C=" + session.dir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return session.run(VORLINDE_BIN, args, script);
    }
    // The box whose text line is under the bar: its selection character is not picked out.
    static int box_under_bar(const test::Screen& s) {
        int found = -1;
        for (int i = 0; i < int(kBoxes.size()); ++i) {
            const Box& b = kBoxes[i];
            if (s.attr(b.row + 1, b.column + b.selection_offset) == 0x71) {
                EXPECT_EQ(found, -1) << "two lines look selected";
                found = i;
            }
        }
        return found;
    }
    test::Session session;
};

TEST_F(MainMenuTest, StartsAsTheLayoutGivesIt) {
    auto r = run("screen @\n");
    EXPECT_EQ(r.status, 3) << r.err;
    ASSERT_EQ(r.screens.size(), 1u);
    const test::Screen& s = r.screens[0];
    EXPECT_EQ(s.mode, "mode 03h");
    for (const Box& b : kBoxes) {
        EXPECT_EQ(s.text(b.row, b.column, 17), "┌───────────────┐") << b.text;
        EXPECT_EQ(s.text(b.row + 1, b.column, 17), b.text);
        EXPECT_EQ(s.text(b.row + 2, b.column, 17), "└───────────────┘") << b.text;
        EXPECT_EQ(s.ch(b.row + 1, b.column + b.selection_offset), char32_t(b.selection));
    }
    // Everything is blue on light grey but the selection characters off the bar, and the
    // help hint on the bottom border.
    EXPECT_EQ(box_under_bar(s), kShowPicture);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            unsigned want = 0x71;
            for (int i = 0; i < int(kBoxes.size()); ++i)
                if (i != kShowPicture && row == kBoxes[i].row + 1 &&
                    col == kBoxes[i].column + kBoxes[i].selection_offset)
                    want = 0x74;
            if (row == 24 && col >= 3 && col < 3 + 19)
                want = 0x7E;
            EXPECT_EQ(s.attr(row, col), want) << "row " << row << " column " << col;
        }
    }
    EXPECT_EQ(s.text(24, 3, 19), " Press F1 for Help ");
    EXPECT_EQ(s.text(0, 0, 2), "╔═");
    EXPECT_EQ(s.text(24, 78, 2), "═╝");
    EXPECT_EQ(s.text(12, 0, 1), "║");
    EXPECT_NE(s.text(2, 0, 80).find("Vorlinde-PC"), std::string::npos);
    EXPECT_FALSE(s.cursor_shown);
}

TEST_F(MainMenuTest, SelectionCharactersInEitherCaseRunTheirBox) {
    // New Sequence opens its form, and Show Sequence and Edit Sequence (without a sequence
    // directory) their error box: Esc leaves each, back to the menu.
    struct Case {
        const char* key;
        int box;
        const char* then;
    };
    const Case cases[] = {
        {"h", kShowSequence, "key Esc\n"},
        {"H", kShowSequence, "key Esc\n"},
        {"i", kSystemInfo, ""},
        {"I", kSystemInfo, ""},
        {"p", kPaste, ""},
        {"P", kPaste, ""},
        {"q", 3, "key Esc\n"},
        {"Q", 3, "key Esc\n"},
        {"e", 4, "key Esc\n"},
        {"E", 4, "key Esc\n"},
    };
    for (const Case& c : cases) {
        auto r = run(std::string("key ") + c.key + "\n" + c.then + "screen @\n");
        ASSERT_EQ(r.screens.size(), 1u) << c.key;
        EXPECT_EQ(box_under_bar(r.screens[0]), c.box) << "after " << c.key;
    }
    for (const char* key : {"x", "X"})
        EXPECT_EQ(run(std::string("key ") + key + "\n").status, 0) << key;
}

TEST_F(MainMenuTest, AClickOnEachBoxRunsIt) {
    // As with the selection characters: each box's form, window or error box, left with
    // Esc (System Info and Paste Image leave themselves at the script's end).
    struct Case {
        int box;
        int row; // of the box: 0 its top line, 1 its text, 2 its bottom line
        const char* then;
    };
    const Case cases[] = {
        {kShowSequence, 1, "key Esc\n"},
        {kSystemInfo, 1, ""},
        {kPaste, 1, ""},
        {3, 1, "key Esc\n"},
        {4, 1, "key Esc\n"},
    };
    for (const Case& c : cases) {
        const Box& b = kBoxes[size_t(c.box)];
        std::string click =
            "click " + std::to_string(b.row + c.row) + " " + std::to_string(b.column + 14) + "\n";
        auto r = run(click + c.then + "screen @\n");
        ASSERT_EQ(r.screens.size(), 1u) << b.text;
        EXPECT_EQ(box_under_bar(r.screens[0]), c.box) << "after a click on " << b.text;
    }
    // Show Picture opens its pick list; Exit Program ends the viewer.
    const Box& show = kBoxes[kShowPicture];
    auto r = run("click " + std::to_string(show.row + 1) + " " + std::to_string(show.column + 4) +
                 "\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_NE(r.screens[0].text(0, 0, 80) + r.screens[0].text(5, 0, 80), "") << r.err;
    const Box& exit = kBoxes[kExit];
    EXPECT_EQ(
        run("click " + std::to_string(exit.row + 1) + " " + std::to_string(exit.column + 4) + "\n")
            .status,
        0);
    // A click beside the boxes does nothing.
    auto beside = run("click 3 3\nscreen @\n");
    ASSERT_EQ(beside.screens.size(), 1u);
    EXPECT_EQ(box_under_bar(beside.screens[0]), kShowPicture);
}

TEST_F(MainMenuTest, ArrowsMoveInTwoDimensionsToTheNearestItem) {
    auto r = run("key Right\nscreen @\n"   // Show Picture -> Show Sequence
                 "key Down x3\nscreen @\n" // its bottom line, System Info's top, its text
                 "key Down x3\nscreen @\n" // past System Info to Paste Image's text line
                 "key Up x3\nscreen @\n"   // Paste's top line, Edit Sequence's bottom, its text
                 "key Left\nscreen @\n"    // New Sequence's text, on the same row
                 "key Up\nscreen @\n");    // its top line: no text line under the bar
    ASSERT_EQ(r.screens.size(), 6u);
    EXPECT_EQ(box_under_bar(r.screens[0]), kShowSequence);
    EXPECT_EQ(box_under_bar(r.screens[1]), kSystemInfo);
    EXPECT_EQ(box_under_bar(r.screens[2]), kPaste);
    EXPECT_EQ(box_under_bar(r.screens[3]), 4);
    EXPECT_EQ(box_under_bar(r.screens[4]), 3);
    EXPECT_EQ(box_under_bar(r.screens[5]), -1);
}

TEST_F(MainMenuTest, EnterOnABorderLineRunsItsBox) {
    // Up to Show Picture's top line, Left to Exit Program's top line.
    auto r = run("key Up\nkey Left\nkey Enter\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(MainMenuTest, EscRestartsTheMenuOnShowPicture) {
    auto r = run("key Right\nkey Esc\nscreen @\n");
    ASSERT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(box_under_bar(r.screens[0]), kShowPicture);
}

TEST_F(MainMenuTest, WithoutXmsShowSequenceShowsTheErrorBox) {
    auto r = run("key h\nscreen @\nkey Space\nscreen @\n", {"--xms", "none"});
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_NE(r.raw_screens[0].find("[ Error ]"), std::string::npos) << r.raw_screens[0];
    EXPECT_NE(r.raw_screens[0].find("No XMS memory available."), std::string::npos);
    EXPECT_EQ(r.raw_screens[1].find("[ Error ]"), std::string::npos);
    EXPECT_EQ(box_under_bar(r.screens[1]), kShowSequence);
}

TEST_F(MainMenuTest, ExitGivesBackTheDosScreenAfterTheBanner) {
    auto r = run("key Right\nkey x\nscreen @\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.screens.size(), 1u);
    const test::Screen& s = r.screens[0];
    std::vector<std::string> banner;
    for (size_t at = 0; at < r.out.size();) {
        size_t nl = r.out.find('\n', at);
        banner.push_back(r.out.substr(at, nl - at));
        at = nl + 1;
    }
    ASSERT_GE(banner.size(), 2u);
    std::string grey_on_black;
    for (int i = 0; i < 80; ++i)
        grey_on_black += "07";
    EXPECT_NE(banner[0].find("Vorlinde-PC"), std::string::npos);
    for (int row = 0; row < 25; ++row) {
        std::string want = row < int(banner.size()) ? banner[row] : "";
        want.resize(80, ' ');
        EXPECT_EQ(s.text(row, 0, 80), want) << "row " << row;
        EXPECT_EQ(s.attrs[row], grey_on_black) << "row " << row;
    }
    EXPECT_EQ(s.cursor_row, int(banner.size()));
    EXPECT_EQ(s.cursor_column, 0);
    EXPECT_TRUE(s.cursor_shown);
}

TEST_F(MainMenuTest, TheSameScriptGivesTheSameScreens) {
    const char* script = "key Right\nscreen @\nkey Down\nkey Esc\nscreen @\nkey x\nscreen @\n";
    auto a = run(script);
    auto b = run(script);
    ASSERT_EQ(a.raw_screens.size(), 3u);
    EXPECT_EQ(a.raw_screens, b.raw_screens);
    EXPECT_EQ(a.status, b.status);
}

} // namespace
