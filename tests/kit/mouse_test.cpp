#include "kit/prompt.h"
#include "pc/keycodes.h"
#include "tests/kit/kit_fixture.h"

namespace kit::test {
namespace {

class KitMouseTest : public KitTest {
protected:
    // On the next wait for a key, a left click at the cell (the key is typed after it).
    void click_then_key(int row, int column, uint16_t key) {
        feeder_.keys.push_back(key);
        feeder_.on_key_wait = [this, row, column] {
            pc_->mouse().move_to_cell(row, column);
            pc_->mouse().set_buttons(pc::Mouse::kLeft);
            pc_->mouse().set_buttons(0);
            feeder_.on_key_wait = nullptr;
        };
    }
};

TEST_F(KitMouseTest, PointerShownWhileTheKitRunsAndGoneAfter) {
    paint_pattern();
    pc::TextFrame before = frame();
    pc_->mouse().move_to_cell(7, 9);
    EXPECT_TRUE(kit_->mouse().present());
    EXPECT_TRUE(kit_->mouse().shown());
    EXPECT_EQ(attr(7, 9), before.at(7, 9).attr ^ 0x77);
    kit_->mouse().hide();
    EXPECT_EQ(attr(7, 9), before.at(7, 9).attr);
    kit_->mouse().show();
    kit_.reset();
    EXPECT_EQ(frame().cells, before.cells);
}

TEST_F(KitMouseTest, AClickClosesTheErrorBox) {
    click_then_key(0, 0, 0x1E61);
    kit_->error_box("Something went wrong.");
    // The key is still there: the click closed the box.
    EXPECT_EQ(pc_->keyboard().pop(), std::optional<uint16_t>(0x1E61));
}

TEST_F(KitMouseTest, ThePromptTakesAClickOnAShownAnswerOrOnItsEchoPosition) {
    auto id = kit_->open_window({5, 10, 9, 50, BorderStyle::Single, 0x1F, 0x1F});
    ASSERT_TRUE(id);
    kit_->print("Go on? (Y/N) ");
    // "Go on? (Y/N) " starts at screen column 11: N at 21, the echo position at 24.
    click_then_key(6, 21, 0x1E61);
    EXPECT_EQ(ask_char(*kit_, "YyNn", 'Y'), 'N');
    pc_->keyboard().clear();
    kit_->move_cursor(1, 0);
    click_then_key(7, 11, 0x1E61);
    EXPECT_EQ(ask_char(*kit_, "YyNn", 'Y'), 'Y');
    pc_->keyboard().clear();
    // A click on nothing the prompt knows waits on: the key then answers.
    click_then_key(8, 40, pc::key_for_char('n'));
    kit_->move_cursor(2, 0);
    EXPECT_EQ(ask_char(*kit_, "YyNn", 'Y'), 'N');
}

} // namespace
} // namespace kit::test
