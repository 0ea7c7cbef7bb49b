#include "host/terminal/detail.h"

#include <gtest/gtest.h>

#include <vector>

namespace host::terminal {
namespace {

TEST(Detail, ShrinkKeepsEveryDthPixelAcrossAndDown) {
    pc::PixelFrame frame{5, 3, {}};
    for (int i = 0; i < 15; ++i)
        frame.rgba.insert(frame.rgba.end(), {uint8_t(i), 0, 0, 255});
    pc::PixelFrame small;
    shrink(frame, 2, small);
    ASSERT_EQ(small.width, 3);
    ASSERT_EQ(small.height, 2);
    std::vector<int> kept;
    for (size_t i = 0; i < small.rgba.size(); i += 4)
        kept.push_back(small.rgba[i]);
    EXPECT_EQ(kept, (std::vector<int>{0, 2, 4, 10, 12, 14}));
    shrink(frame, 1, small);
    EXPECT_EQ(small.rgba, frame.rgba);
}

TEST(Detail, CoarseCellsRepeatTheFirstOfEachRun) {
    CellGrid grid;
    grid.resize(7, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 7; ++c)
            grid.at(r, c).fg_index = uint8_t(r * 7 + c);
    coarsen(grid, 3);
    std::vector<int> got;
    for (const Cell& cell : grid.cells)
        got.push_back(cell.fg_index);
    EXPECT_EQ(got, (std::vector<int>{0, 0, 0, 3, 3, 3, 6, 7, 7, 7, 10, 10, 10, 13}));
}

TEST(DetailControl, LearnsTheTerminalsSpeedFromItsAnswers) {
    struct Answer {
        uint64_t bytes;
        bool picture;
        int detail; // the detail the frame was drawn at; 0: the control's own
        uint64_t us;
        int then; // the control's detail after it
    };
    const uint64_t budget = DetailControl::kBudgetUs;
    const std::vector<Answer> answers = {
        {200, false, 0, 40'000, 1},                // the round trip: 40 ms
        {50'000, true, 0, 40'000 + budget, 1},     // sending takes the budget: keep
        {50'000, true, 0, 40'000 + 6 * budget, 4}, // six budgets: 6^(2/3) = 3.3, so 4 at once
        {3'000, false, 0, 40'000 + 6 * budget, 4}, // text says nothing of pictures
        {50'000, true, 2, 40'000 + 6 * budget, 4}, // drawn before the change: no say
        {12'000, true, 0, 40'000 + budget / 2, 4}, // half the budget: not finer yet
        {6'000, true, 0, 40'000 + budget / 4, 4},  // quick, but lately the terminal
                                                   // would not take one step finer
        {6'000, true, 0, 1'000'000'000, DetailControl::kCoarsest},
    };
    DetailControl control;
    EXPECT_FALSE(control.bytes_within(100'000)) << "nothing measured yet";
    for (size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        control.answered(a.bytes, a.picture, a.detail ? a.detail : control.detail(), a.us);
        EXPECT_EQ(control.detail(), a.then) << "answer " << i;
    }
    auto room = control.bytes_within(1'000'000);
    ASSERT_TRUE(room);
    EXPECT_GT(*room, 0u);
}

TEST(DetailControl, GoesFinerAStepAtATimeWhileTheTerminalKeepsUp) {
    DetailControl control;
    control.answered(100'000, true, 1, 2'000'000);
    const int coarse = control.detail();
    ASSERT_GT(coarse, 2);
    // A terminal that takes 20 KB in 5 ms from now on: once the slow frame is forgotten,
    // each quick frame one step finer, down to 1.
    int previous = coarse;
    for (int i = 0; i < 30 && control.detail() > 1; ++i) {
        control.answered(20'000, true, control.detail(), 5'000);
        EXPECT_GE(control.detail(), previous - 1) << "one step at a time";
        EXPECT_LE(control.detail(), previous);
        previous = control.detail();
    }
    EXPECT_EQ(control.detail(), 1);
}

TEST(DetailControl, JudgesTheTerminalsSpeedByAllItsFramesLately) {
    DetailControl control;
    for (int i = 0; i < 8; ++i) // 40 KB in 0.8 s: 50 KB/s
        control.answered(40'000, true, control.detail(), 800'000);
    EXPECT_EQ(control.bytes_within(1'000'000), 50'000u);
    control.answered(4'000, true, control.detail(), 1'000); // one quick frame sways little
    EXPECT_LT(*control.bytes_within(1'000'000), 52'000u);
    for (int i = 0; i < 8; ++i) // then 40 KB in 0.2 s: 200 KB/s
        control.answered(40'000, true, control.detail(), 200'000);
    EXPECT_EQ(control.bytes_within(1'000'000), 200'000u);
}

} // namespace
} // namespace host::terminal
