/*
 * Checks the parts of the kit that concern the whole screen: saving and restoring it, clearing it,
 * the cursor, and what the kit finds out about the PC when it starts. Most tests act through the
 * kit and then look at the PC itself, at its frame, its far heap or its video BIOS, so that the
 * kit's own answers are not the sole evidence. The adapter and XMS tests build their own PC, since
 * its configuration has to be set before the kit starts.
 */
#include "tests/kit/kit_fixture.h"

#include "pc/vga/vga.h"

namespace kit::test {
namespace {

using ScreenTest = KitTest;

TEST_F(ScreenTest, SaveAndRestoreGiveBackEveryCellAndFreeTheBuffer) {
    paint_pattern();
    auto before = frame();
    uint32_t free_before = pc_->heap().free_bytes();
    SavedScreen saved = kit_->save_screen();
    ASSERT_TRUE(saved);
    // 80 x 25 cells of two bytes, character and attribute, take 4000 bytes, and the block holds at
    // least one more.
    EXPECT_GE(saved.block().size(), 80u * 25u * 2u + 1u);
    EXPECT_LT(pc_->heap().free_bytes(), free_before);
    kit_->clear_screen(0x71);
    // Makes sure that the screen really changed, or the comparison after the restore would prove
    // nothing.
    ASSERT_EQ(attr(12, 40), 0x71);
    // Restoring uses up the saved screen: it becomes empty and its memory goes back to the far
    // heap.
    kit_->restore_screen(saved);
    EXPECT_FALSE(saved);
    EXPECT_EQ(pc_->heap().free_bytes(), free_before);
    EXPECT_EQ(dump(frame()), dump(before));
}

TEST_F(ScreenTest, SaveWithoutFarMemoryGivesNothingAndRestoreOfNothingLeavesTheScreen) {
    // Takes the largest free block and keeps it during the save, so that the save finds no room.
    pc::FarBlock hog = pc_->heap().allocate(pc_->heap().largest_free_bytes());
    ASSERT_TRUE(hog);
    SavedScreen saved = kit_->save_screen();
    EXPECT_FALSE(saved);
    kit_->clear_screen(0x1F);
    auto before = frame();
    kit_->restore_screen(saved);
    EXPECT_EQ(dump(frame()), dump(before));
}

TEST_F(ScreenTest, ClearScreenBlanksInTheAttributeAndHomesTheCursor) {
    paint_pattern();
    // Starts the cursor away from the corner, so that its move to 0, 0 can be seen.
    kit_->set_cursor({10, 33});
    kit_->clear_screen(0x71);
    auto f = frame();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(f.cells[size_t(i)].ch, ' ') << "cell " << i;
        ASSERT_EQ(f.cells[size_t(i)].attr, 0x71) << "cell " << i;
    }
    EXPECT_EQ(kit_->cursor(), (CursorPos{0, 0}));
    EXPECT_EQ(f.cursor_row, 0);
    EXPECT_EQ(f.cursor_column, 0);
}

TEST_F(ScreenTest, CursorPositionIsTheBiosCursor) {
    kit_->set_cursor({17, 61});
    EXPECT_EQ(kit_->cursor(), (CursorPos{17, 61}));
    EXPECT_EQ(frame().cursor_row, 17);
    EXPECT_EQ(frame().cursor_column, 61);
}

TEST_F(ScreenTest, HideRemembersTheShapeAndShowBringsItBack) {
    pc::Regs shape;
    shape.ax = 0x0100;
    shape.cx = 0x0607;
    pc_->int10(shape);
    kit_->hide_cursor();
    EXPECT_TRUE(kit_->cursor_hidden());
    EXPECT_FALSE(frame().cursor_visible);
    pc::Regs r;
    r.ax = 0x0300;
    pc_->int10(r);
    // Bit 5 of CH, 0x20, is what makes the BIOS cursor invisible.
    EXPECT_EQ(r.cx, 0x2000);
    // A second hide must not forget the shape that was shown.
    kit_->hide_cursor();
    kit_->show_cursor();
    EXPECT_FALSE(kit_->cursor_hidden());
    EXPECT_TRUE(frame().cursor_visible);
    r.ax = 0x0300;
    pc_->int10(r);
    EXPECT_EQ(r.cx, 0x0607);
}

TEST_F(ScreenTest, EndingTheKitGivesBackTheCursorShapeOfStartUpAndLeavesItsPlace) {
    // The fixture's kit has to end first, because the shape to give back is the one in force when
    // a kit starts. The new kit is therefore made after 0x0507 is set.
    kit_.reset();
    pc::Regs shape;
    shape.ax = 0x0100;
    shape.cx = 0x0507;
    pc_->int10(shape);
    kit_ = std::make_unique<Kit>(*pc_);
    kit_->hide_cursor();
    kit_->set_cursor({20, 70});
    kit_.reset();
    auto f = frame();
    EXPECT_TRUE(f.cursor_visible);
    pc::Regs r;
    r.ax = 0x0300;
    pc_->int10(r);
    EXPECT_EQ(r.cx, 0x0507);
    EXPECT_EQ(f.cursor_row, 20);
    EXPECT_EQ(f.cursor_column, 70);
}

struct AdapterCase {
    pc::Adapter adapter;
    AdapterClass expected;
};

class AdapterClassTest : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterClassTest, InitialisationReportsTheAdapterClass) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.adapter = GetParam().adapter;
    pc::Pc pc(config);
    // Declared after the PC and so destroyed before it, since a kit that ends still sets the
    // cursor shape on its PC.
    Kit kit(pc);
    EXPECT_EQ(int(kit.adapter_class()), int(GetParam().expected))
        << "adapter " << pc::adapter_name(GetParam().adapter);
}

INSTANTIATE_TEST_SUITE_P(
    AllAdapters, AdapterClassTest,
    ::testing::Values(AdapterCase{pc::Adapter::VgaColour, AdapterClass::VgaColour},
                      AdapterCase{pc::Adapter::EgaColour, AdapterClass::EgaColour},
                      AdapterCase{pc::Adapter::VgaMono, AdapterClass::VgaMono},
                      AdapterCase{pc::Adapter::EgaMono, AdapterClass::EgaMono},
                      AdapterCase{pc::Adapter::Mcga, AdapterClass::McgaColour},
                      AdapterCase{pc::Adapter::Cga, AdapterClass::Cga},
                      AdapterCase{pc::Adapter::Mda, AdapterClass::Mda},
                      AdapterCase{pc::Adapter::Hercules, AdapterClass::Hercules},
                      AdapterCase{pc::Adapter::None, AdapterClass::None}));

TEST(KitStart, XmsPresenceFollowsThePc) {
    pc::PcConfig with;
    with.time = pc::TimeMode::Machine;
    pc::Pc pc_with(with);
    EXPECT_TRUE(Kit(pc_with).has_xms());
    // The default configuration has XMS; clearing the optional size takes it away.
    pc::PcConfig without = with;
    without.xms_kb.reset();
    pc::Pc pc_without(without);
    EXPECT_FALSE(Kit(pc_without).has_xms());
}

} // namespace
} // namespace kit::test
