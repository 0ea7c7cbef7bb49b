/*
 * Checks how windows are drawn over the screen and taken off again, with their frames, shadows,
 * titles and border text. Opening a window keeps what lay under it in far memory, and closing puts
 * that back, so windows have to come off in the reverse of the order in which they were opened.
 * Many tests paint a pattern first and compare the screen before and after, which shows up a stray
 * or forgotten cell. Corners are given as top, left, bottom, right on the screen and include the
 * border.
 */
#include "tests/kit/kit_fixture.h"

namespace kit::test {
namespace {

using WindowTest = KitTest;

// Both sides share one character, but top and bottom have their own, because the half-block frame
// uses 0xDC above and 0xDF below.
struct FrameCase {
    BorderStyle style;
    // top-left, top, top-right, side, bottom-left, bottom, bottom-right
    std::array<uint8_t, 7> chars;
};

// The parameter comes in through WithParamInterface, since TestWithParam would add a second
// ::testing::Test base beside that of KitTest.
class BorderStyleTest : public KitTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(BorderStyleTest, FrameIsDrawnInTheBorderAttributeAroundABlankInterior) {
    const auto& c = GetParam();
    auto id = kit_->open_window({5, 10, 9, 30, c.style, 0x1F, 0x17});
    ASSERT_TRUE(id);
    auto f = frame();
    auto expect_cell = [&](int row, int column, uint8_t ch, uint8_t at) {
        EXPECT_EQ(f.at(row, column).ch, ch)
            << "style " << int(c.style) << " at " << row << "," << column;
        EXPECT_EQ(f.at(row, column).attr, at)
            << "style " << int(c.style) << " at " << row << "," << column;
    };
    // The four corners and a sample of each edge. With corners 5,10 and 9,30 the interior is rows
    // 6 to 8 and columns 11 to 29, that is 3 x 19.
    expect_cell(5, 10, c.chars[0], 0x1F);
    expect_cell(5, 20, c.chars[1], 0x1F);
    expect_cell(5, 30, c.chars[2], 0x1F);
    expect_cell(7, 10, c.chars[3], 0x1F);
    expect_cell(7, 30, c.chars[3], 0x1F);
    expect_cell(9, 10, c.chars[4], 0x1F);
    expect_cell(9, 11, c.chars[5], 0x1F);
    expect_cell(9, 30, c.chars[6], 0x1F);
    for (int r = 6; r <= 8; ++r)
        for (int col = 11; col <= 29; ++col)
            expect_cell(r, col, ' ', 0x17);
    auto info = kit_->window_info(*id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->interior_rows, 3);
    EXPECT_EQ(info->interior_columns, 19);
}

INSTANTIATE_TEST_SUITE_P(
    AllStyles, BorderStyleTest,
    ::testing::Values(
        FrameCase{BorderStyle::Single, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9}},
        FrameCase{BorderStyle::Double, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC}},
        FrameCase{BorderStyle::SingleTopDoubleSide, {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xC4, 0xBD}},
        FrameCase{BorderStyle::DoubleTopSingleSide, {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE}},
        FrameCase{BorderStyle::HalfBlock, {0xDC, 0xDC, 0xDC, 0xDB, 0xDF, 0xDF, 0xDF}},
        FrameCase{BorderStyle::None, {' ', ' ', ' ', ' ', ' ', ' ', ' '}}));

TEST_F(WindowTest, ClosingPutsBackWhatLayUnderEachWindowInTurn) {
    paint_pattern();
    auto screen0 = dump(frame());
    uint32_t free0 = pc_->heap().free_bytes();
    auto a = kit_->open_window({0, 0, 24, 79, BorderStyle::Double, 0x71, 0x71});
    ASSERT_TRUE(a);
    // The screen with the first window alone, which must come back when the second closes.
    auto screen1 = dump(frame());
    auto b = kit_->open_window({3, 5, 12, 40, BorderStyle::Single, 0x1F, 0x17});
    ASSERT_TRUE(b);
    EXPECT_EQ(kit_->active_window(), b);
    EXPECT_EQ(kit_->open_window_count(), 2);
    EXPECT_TRUE(kit_->close_window());
    EXPECT_EQ(kit_->active_window(), a);
    EXPECT_EQ(dump(frame()), screen1);
    EXPECT_TRUE(kit_->close_window());
    EXPECT_FALSE(kit_->active_window());
    EXPECT_EQ(dump(frame()), screen0);
    EXPECT_EQ(pc_->heap().free_bytes(), free0);
    // With no window left, closing reports false.
    EXPECT_FALSE(kit_->close_window());
}

TEST_F(WindowTest, CloseAllGivesBackTheScreenFromTheTopmostDown) {
    paint_pattern();
    auto screen0 = dump(frame());
    kit_->open_window({0, 0, 24, 79, BorderStyle::Double, 0x1F, 0x17});
    kit_->open_window({10, 5, 20, 75, BorderStyle::Single, 0x3F, 0x31});
    kit_->set_shadow(true);
    // Overlaps the second window and its shadow, so what it keeps holds parts of both. Closing in
    // another order would put those parts back on the screen after their window had gone.
    kit_->open_window({8, 60, 22, 79, BorderStyle::Double, 0x4F, 0x4F});
    kit_->close_all_windows();
    EXPECT_EQ(kit_->open_window_count(), 0);
    EXPECT_EQ(dump(frame()), screen0);
}

TEST_F(WindowTest, CornersOffTheScreenOrTooCloseOpenNothing) {
    // Rows run from 0 to 24 and columns from 0 to 79. The last two places have edges just one row
    // or one column apart, which leaves no interior.
    for (WindowPlace s :
         {WindowPlace{-1, 0, 5, 5}, WindowPlace{0, 0, 25, 5}, WindowPlace{0, 0, 5, 80},
          WindowPlace{3, 3, 4, 10}, WindowPlace{3, 3, 10, 4}}) {
        EXPECT_FALSE(kit_->open_window(s))
            << s.top << "," << s.left << " - " << s.bottom << "," << s.right;
    }
    EXPECT_EQ(kit_->open_window_count(), 0);
}

TEST_F(WindowTest, OpenWithoutFarMemoryOpensNothing) {
    pc::FarBlock hog = pc_->heap().allocate(pc_->heap().largest_free_bytes());
    auto before = dump(frame());
    // The screen under the window has to be kept before anything is drawn; when there is no memory
    // for it, the screen must stay as it was.
    EXPECT_FALSE(kit_->open_window({0, 0, 24, 79, BorderStyle::Double, 0x71, 0x71}));
    EXPECT_EQ(dump(frame()), before);
}

TEST_F(WindowTest, ShadowDarkensTwoColumnsRightAndTheRowBelowKeepingCharacters) {
    paint_pattern();
    auto under = frame();
    auto id = kit_->open_window({10, 5, 20, 75, BorderStyle::Single, 0x3F, 0x31});
    ASSERT_TRUE(id);
    kit_->set_shadow(*id, true, 0x08);
    auto f = frame();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            bool inside = r >= 10 && r <= 20 && c >= 5 && c <= 75;
            // The shadow is the window's shape moved one row down and two columns right, as far as
            // it shows: columns 76 and 77 beside rows 11 to 20, and row 21 from 5 + 2 = 7 to 75 +
            // 2 = 77.
            bool shaded =
                (r >= 11 && r <= 20 && (c == 76 || c == 77)) || (r == 21 && c >= 7 && c <= 77);
            if (inside)
                continue;
            EXPECT_EQ(f.at(r, c).ch, under.at(r, c).ch) << r << "," << c;
            EXPECT_EQ(f.at(r, c).attr, shaded ? 0x08 : under.at(r, c).attr) << r << "," << c;
        }
    EXPECT_TRUE(kit_->window_info(*id)->shadow);
    // Switching the shadow off brings back the attributes it had covered, with the window still
    // open.
    kit_->set_shadow(*id, false);
    f = frame();
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(f.at(21, c).attr, under.at(21, c).attr) << "row 21 col " << c;
    // Switched on again so that closing has to take away the shadow as well as the window.
    kit_->set_shadow(*id, true, 0x08);
    kit_->close_window();
    EXPECT_EQ(dump(frame()), dump(under));
}

TEST_F(WindowTest, ShadowAtTheScreenEdgeIsCut) {
    paint_pattern();
    auto under = dump(frame());
    // The window touches the right and bottom edges, so its whole shadow would lie in columns 80
    // and 81 and row 25. In screen memory column 80 of one row is column 0 of the next, so an
    // uncut shadow would darken the left edge.
    auto id = kit_->open_window({15, 60, 24, 79, BorderStyle::Double, 0x1F, 0x17});
    kit_->set_shadow(*id, true);
    EXPECT_EQ(attr(14, 79), frame().at(14, 79).attr);
    kit_->close_window();
    EXPECT_EQ(dump(frame()), under);
}

struct TitleCase {
    TitleAlign align;
    int start_column;
    uint8_t before, after; // the border cells either side of the title
};

class TitleTest : public KitTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, TitleSitsInTheTopBorderAtItsAlignment) {
    auto id = kit_->open_window({10, 5, 20, 75, BorderStyle::Single, 0x3F, 0x31});
    kit_->set_title(*id, " Install ", GetParam().align, 0x3F);
    EXPECT_EQ(text(10, GetParam().start_column, 9), " Install ")
        << "align " << int(GetParam().align);
    EXPECT_EQ(ch(10, GetParam().start_column - 1), GetParam().before);
    EXPECT_EQ(ch(10, GetParam().start_column + 9), GetParam().after);
    EXPECT_EQ(kit_->window_info(*id)->title, " Install ");
}

// The window is 71 columns wide from column 5: centred starts at 5 + (71 - 9) / 2.
INSTANTIATE_TEST_SUITE_P(Alignments, TitleTest,
                         ::testing::Values(TitleCase{TitleAlign::Left, 6, 0xDA, 0xC4},
                                           TitleCase{TitleAlign::Centre, 36, 0xC4, 0xC4},
                                           TitleCase{TitleAlign::Right, 66, 0xC4, 0xBF}));

TEST_F(WindowTest, RemovingOrChangingTheTitleRedrawsThePlainBorderButKeepsBorderText) {
    auto id = kit_->open_window({10, 5, 20, 75, BorderStyle::Single, 0x3F, 0x31});
    auto plain = text(10);
    // Border columns count from the window's left edge, corner included: column 2 is screen column
    // 5 + 2 = 7.
    kit_->border_text(*id, BorderEdge::Top, 2, "ab", 0x3E);
    kit_->set_title(*id, " A long title here ", TitleAlign::Centre, 0x3F);
    // The first title covers columns 31 to 49 and the new one only 39 to 41, from 5 + (71 - 3) /
    // 2. The border has to be redrawn in the cells that the shorter title leaves.
    kit_->set_title(*id, " B ", TitleAlign::Centre, 0x3F);
    std::string expected = plain;
    expected.replace(7, 2, "ab");
    expected.replace(39, 3, " B ");
    EXPECT_EQ(text(10), expected);
    kit_->remove_title(*id);
    expected = plain;
    expected.replace(7, 2, "ab");
    EXPECT_EQ(text(10), expected);
    EXPECT_EQ(attr(10, 40), 0x3F);
    EXPECT_EQ(attr(10, 7), 0x3E);
}

TEST_F(WindowTest, ANewBorderStyleRedrawsTheFrameAndKeepsTitleAndInterior) {
    auto id = kit_->open_window({10, 40, 20, 75, BorderStyle::Double, 0x31, 0x31});
    kit_->set_title(*id, " T ", TitleAlign::Left, 0x3F);
    // Interior row 2, column 1 is screen row 10 + 1 + 2 = 13 and column 40 + 1 + 1 = 42.
    kit_->print_at(*id, 2, 1, "inside");
    kit_->set_border(*id, BorderStyle::Single);
    EXPECT_EQ(text(10, 40, 4), "\xDA T ");
    EXPECT_EQ(ch(10, 75), 0xBF);
    EXPECT_EQ(ch(15, 40), 0xB3);
    EXPECT_EQ(ch(20, 75), 0xD9);
    EXPECT_EQ(text(13, 42, 6), "inside");
    kit_->set_border(*id, BorderStyle::Double);
    EXPECT_EQ(text(10, 40, 4), "\xC9 T ");
    EXPECT_EQ(ch(20, 40), 0xC8);
    EXPECT_EQ(attr(20, 40), 0x31);
}

TEST_F(WindowTest, TitleWiderThanTheWindowIsCutInsideTheCorners) {
    auto id = kit_->open_window({2, 2, 6, 9, BorderStyle::Double, 0x1F, 0x17});
    // The window is 8 columns wide, so 6 cells lie between the corners and the first six digits
    // are kept.
    kit_->set_title(*id, "0123456789", TitleAlign::Centre, 0x1E);
    EXPECT_EQ(text(2, 2, 8), "\xC9"
                             "012345"
                             "\xBB");
}

TEST_F(WindowTest, BorderTextGoesOnTheBottomBorderAtTheColumnAndStopsBeforeTheCorner) {
    auto id = kit_->open_window({0, 0, 24, 79, BorderStyle::Double, 0x71, 0x71});
    kit_->border_text(*id, BorderEdge::Bottom, 3, " Press F1 for Help ", 0x7E);
    EXPECT_EQ(text(24, 3, 19), " Press F1 for Help ");
    for (int c = 3; c < 22; ++c)
        EXPECT_EQ(attr(24, c), 0x7E) << c;
    EXPECT_EQ(ch(24, 2), 0xCD);
    EXPECT_EQ(ch(24, 22), 0xCD);
    // Columns 75 to 78 take four characters; column 79 is the corner and stays.
    kit_->border_text(*id, BorderEdge::Bottom, 75, "abcdef", 0x7E);
    EXPECT_EQ(text(24, 75, 5), "abcd\xBC");
}

} // namespace
} // namespace kit::test
