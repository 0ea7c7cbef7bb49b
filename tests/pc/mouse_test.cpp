#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kText = 0xB8000;

pc::PcConfig machine(bool mouse = true) {
    pc::PcConfig config;
    config.time = pc::TimeMode::Machine;
    config.mouse = mouse;
    return config;
}

pc::Regs call(pc::Pc& pc, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc.int33(r);
    return r;
}

// The text screen as the card shows it (with the pointer), one word a cell.
std::vector<uint16_t> shown(pc::Pc& pc) {
    std::vector<uint16_t> cells(80 * 25);
    for (uint32_t i = 0; i < cells.size(); ++i)
        cells[i] =
            uint16_t(pc.vga().cpu_read(kText + 2 * i) | pc.vga().cpu_read(kText + 2 * i + 1) << 8);
    return cells;
}

// Every cell a different character and attribute.
void fill_pattern(pc::Pc& pc) {
    for (uint32_t i = 0; i < 80 * 25; ++i)
        pc.memory().write16(kText + 2 * i, uint16_t(((i * 7) & 0xFF) << 8 | (i & 0xFF)));
}

TEST(Mouse, ResetReportsTwoButtonsOrNone) {
    pc::Pc with(machine());
    pc::Regs r = call(with, 0x0000);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    pc::Pc without(machine(false));
    EXPECT_EQ(call(without, 0x0000).ax, 0);
    EXPECT_EQ(call(without, 0x0021).ax, 0);
}

// The show/hide counter: hidden after reset (-1), shown only at 0, show never goes above 0.
TEST(Mouse, ShowHideCounter) {
    struct Step {
        uint16_t function;
        bool shown;
    };
    const std::vector<Step> steps = {
        {0x00, false}, {0x01, true}, {0x01, true},  {0x02, false}, {0x02, false},
        {0x01, false}, {0x01, true}, {0x02, false}, {0x01, true},  {0x00, false},
    };
    pc::Pc pc(machine());
    pc.mouse().move_to_cell(3, 4);
    fill_pattern(pc);
    auto before = shown(pc);
    int i = 0;
    for (const Step& step : steps) {
        call(pc, step.function);
        EXPECT_EQ(pc.mouse().pointer_shown(), step.shown) << "step " << i;
        auto now = shown(pc);
        EXPECT_EQ(now != before, step.shown) << "step " << i;
        ++i;
    }
}

TEST(Mouse, PositionRangesClipAndTextSnapsToCells) {
    struct Case {
        int min_x, max_x, min_y, max_y; // ranges set (07h, 08h; given swapped when min > max)
        int move_x, move_y;             // the host moves there
        int x, y;                       // function 03h reports
    };
    const std::vector<Case> cases = {
        {0, 639, 0, 199, 100, 50, 96, 48},   // text mode: whole cells of 8
        {0, 639, 0, 199, 5000, -20, 632, 0}, // the default range is the screen, in cells
        {80, 160, 40, 80, 0, 199, 80, 80},   // clipped into a smaller box
        {160, 80, 80, 40, 300, 0, 160, 40},  // the driver swaps a range given backwards
        {0, 639, 16, 16, 320, 100, 320, 16}, // a range of one line pins the pointer
    };
    for (const Case& c : cases) {
        pc::Pc pc(machine());
        call(pc, 0x0000);
        call(pc, 0x0007, 0, uint16_t(c.min_x), uint16_t(c.max_x));
        call(pc, 0x0008, 0, uint16_t(c.min_y), uint16_t(c.max_y));
        pc.mouse().move_to(c.move_x, c.move_y);
        pc::Regs r = call(pc, 0x0003);
        EXPECT_EQ(r.cx, c.x) << c.move_x << "," << c.move_y;
        EXPECT_EQ(r.dx, c.y) << c.move_x << "," << c.move_y;
    }
    // Setting the position (04h) clips too, and a new range moves the pointer into it.
    pc::Pc pc(machine());
    call(pc, 0x0000);
    call(pc, 0x0004, 0, 600, 150);
    call(pc, 0x0007, 0, 0, 320);
    pc::Regs r = call(pc, 0x0003);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 150);
}

TEST(Mouse, PressAndReleaseCountsAndPositions) {
    pc::Pc pc(machine());
    call(pc, 0x0000);
    pc::Mouse& m = pc.mouse();
    m.move_to_cell(2, 3);
    m.set_buttons(pc::Mouse::kLeft);
    m.set_buttons(0);
    m.move_to_cell(4, 5);
    m.set_buttons(pc::Mouse::kLeft | pc::Mouse::kRight);
    m.move_to_cell(6, 7);
    m.set_buttons(pc::Mouse::kRight);

    struct Query {
        uint16_t function, button;
        uint16_t held, count, x, y;
    };
    const std::vector<Query> queries = {
        {0x05, 0, 2, 2, 5 * 8, 4 * 8}, // left pressed twice, last at 4,5; right still held
        {0x05, 0, 2, 0, 5 * 8, 4 * 8}, // the count was cleared by the call
        {0x06, 0, 2, 2, 7 * 8, 6 * 8}, // left released twice, last at 6,7
        {0x05, 1, 2, 1, 5 * 8, 4 * 8}, // right pressed once
        {0x06, 1, 2, 0, 0, 0},         // right never released
        {0x05, 7, 2, 0, 0, 0},         // no such button
    };
    for (const Query& q : queries) {
        pc::Regs r = call(pc, q.function, q.button, 0, 0);
        EXPECT_EQ(r.ax, q.held) << q.function << " " << q.button;
        EXPECT_EQ(r.bx, q.count) << q.function << " " << q.button;
        if (q.count) {
            EXPECT_EQ(r.cx, q.x);
            EXPECT_EQ(r.dx, q.y);
        }
    }
    EXPECT_EQ(call(pc, 0x0003).bx, pc::Mouse::kRight);
    // A reset forgets the counts.
    m.set_buttons(0);
    call(pc, 0x0000);
    EXPECT_EQ(call(pc, 0x0006, 1).bx, 0);
}

TEST(Mouse, WheelIsReportedOnceTheProgramAsksForIt) {
    pc::Pc pc(machine());
    call(pc, 0x0000);
    pc.mouse().turn_wheel(2);
    EXPECT_EQ(call(pc, 0x0003).bx >> 8, 0); // a program that knows no wheel sees none
    EXPECT_EQ(call(pc, 0x0011).ax, 0x574D);
    pc.mouse().turn_wheel(-3);
    EXPECT_EQ(int8_t(call(pc, 0x0003).bx >> 8), -3);
    EXPECT_EQ(call(pc, 0x0003).bx >> 8, 0);
}

// The pointer changes exactly one cell, follows the mouse, and the program never sees it.
TEST(Mouse, PointerCoversOneCellAndLeavesNothingBehind) {
    pc::Pc pc(machine());
    call(pc, 0x0000);
    fill_pattern(pc);
    auto before = shown(pc);
    pc.mouse().move_to_cell(5, 10);
    call(pc, 0x0001);
    auto with = shown(pc);
    const size_t at = 5 * 80 + 10;
    for (size_t i = 0; i < with.size(); ++i) {
        if (i == at)
            EXPECT_EQ(with[i], before[i] ^ 0x7700); // attribute inverted, character kept
        else
            EXPECT_EQ(with[i], before[i]) << i;
    }
    EXPECT_EQ(pc.memory().read16(kText + 2 * at), before[at]); // the program reads its cell

    // The program saves the screen, the pointer moves, the program writes its copy back.
    std::vector<uint8_t> saved(80 * 25 * 2);
    pc.memory().copy_out(kText, saved);
    pc.mouse().move_to_cell(20, 70);
    pc.memory().copy_in(kText, saved);
    // It writes the cell under the pointer.
    const size_t at2 = 20 * 80 + 70;
    pc.memory().write16(kText + 2 * at2, 0x1E41);
    before[at2] = 0x1E41;
    with = shown(pc);
    EXPECT_EQ(with[at2], 0x1E41 ^ 0x7700);
    EXPECT_EQ(with[at], before[at]);

    // Screen and cursor masks (0Ah): here, a solid block in the cell's own attribute.
    call(pc, 0x000A, 0, 0xFF00, 0x00DB);
    EXPECT_EQ(shown(pc)[at2], 0x1EDB);
    call(pc, 0x0002);
    EXPECT_EQ(shown(pc), before);
}

TEST(Mouse, NoPointerInGraphicsModesAndNoneLeftByAModeChange) {
    pc::Pc pc(machine());
    call(pc, 0x0000);
    fill_pattern(pc);
    pc.mouse().move_to_cell(1, 1);
    call(pc, 0x0001);
    ASSERT_NE(shown(pc), [&] {
        std::vector<uint16_t> cells(80 * 25);
        for (uint32_t i = 0; i < cells.size(); ++i)
            cells[i] = pc.memory().read16(kText + 2 * i);
        return cells;
    }());
    pc::Regs mode;
    mode.ax = 0x0012;
    pc.int10(mode);
    EXPECT_EQ(call(pc, 0x0000).ax, 0xFFFF);
    pc::Regs r = call(pc, 0x0003);
    EXPECT_EQ(r.cx, 8); // where the host's pointer is: cell 1,1 in 640 × 480
    EXPECT_EQ(r.dx, 20);
    pc::Pc unplaced(machine());
    unplaced.int10(mode);
    r = call(unplaced, 0x0000);
    r = call(unplaced, 0x0003);
    EXPECT_EQ(r.cx, 320); // the middle of a 640 × 480 screen
    EXPECT_EQ(r.dx, 240);
    call(pc, 0x0001);
    mode.ax = 0x0083; // text mode without clearing: the old cells come back untouched
    fill_pattern(pc);
    pc.int10(mode);
    call(pc, 0x0000);
    std::vector<uint16_t> program(80 * 25);
    for (uint32_t i = 0; i < program.size(); ++i)
        program[i] = pc.memory().read16(kText + 2 * i);
    EXPECT_EQ(shown(pc), program);
}

} // namespace
