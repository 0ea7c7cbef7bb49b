/*
 * Opens the kit's error box and checks its place, its beep, the key that ends it and the screen it
 * gives back. The key is queued before the call, because error_box waits for one, and the wait
 * hook copies the frame while the box is still up.
 */
#include "tests/kit/kit_fixture.h"

namespace kit::test {
namespace {

using ErrorBoxTest = KitTest;

TEST_F(ErrorBoxTest, ShowsTheMessageCentredUnderItsTitleBeepsWaitsAndPutsTheScreenBack) {
    paint_pattern();
    auto before = dump(frame());
    pc::TextFrame shown;
    feeder_.on_key_wait = [&] { shown = frame(); };
    type({0x1C0D});
    kit_->error_box("No XMS memory available.");
    EXPECT_EQ(feeder_.key_waits, 1);
    EXPECT_EQ(feeder_.beeps(), 1);
    EXPECT_EQ(dump(frame()), before);
    EXPECT_EQ(kit_->open_window_count(), 0);

    // The box as it was while waiting: the text row and the title above it.
    std::string message = "No XMS memory available.";
    int row = -1, column = -1;
    for (int r = 0; r < 25 && row < 0; ++r) {
        std::string line;
        for (int c = 0; c < 80; ++c)
            line.push_back(char(shown.at(r, c).ch));
        auto at = line.find(message);
        if (at != std::string::npos) {
            row = r;
            column = int(at);
        }
    }
    ASSERT_GE(row, 0) << dump(shown);
    EXPECT_NEAR(column + int(message.size()) / 2, 40, 1) << "centred across";
    EXPECT_NEAR(row, 12, 1) << "centred down";
    std::string top;
    for (int c = 0; c < 80; ++c)
        top.push_back(char(shown.at(row - 1, c).ch));
    // The title is nine columns wide, so its middle is four past its start.
    auto title = top.find("[ Error ]");
    ASSERT_NE(title, std::string::npos) << dump(shown);
    EXPECT_NEAR(int(title) + 4, 40, 1);
}

TEST_F(ErrorBoxTest, AnyKeyEndsItEscToo) {
    // Esc, a function key without a character, and a letter: whatever the key, one is enough.
    for (uint16_t key : {uint16_t(0x011B), uint16_t(0x3B00), uint16_t(0x1E61)}) {
        type({key});
        kit_->error_box("x");
        // An empty queue shows that the box took the key, so it cannot reach whatever reads the
        // keyboard next.
        EXPECT_TRUE(feeder_.keys.empty()) << std::hex << key;
    }
}

TEST_F(ErrorBoxTest, AVeryLongMessageIsCutToTheScreen) {
    type({0x1C0D});
    pc::TextFrame shown;
    feeder_.on_key_wait = [&] { shown = frame(); };
    kit_->error_box(std::string(200, 'm'));
    int count = 0;
    // Counting over the whole frame would also catch a message wrapped onto more rows. Of the 200
    // letters 74 are shown, six fewer than the 80 columns.
    for (const auto& cell : shown.cells)
        count += cell.ch == 'm';
    EXPECT_EQ(count, 74);
}

} // namespace
} // namespace kit::test
