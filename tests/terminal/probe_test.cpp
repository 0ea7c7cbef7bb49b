// The terminal's answers to the start-up probe, as the key decoder hands them on.

#include "host/terminal/key_decoder.h"
#include "host/terminal/probe.h"

#include <gtest/gtest.h>

namespace host::terminal {
namespace {

TEST(Probe, AnswersSayWhatTheTerminalHas) {
    struct Case {
        const char* answers;
        bool done, kitty, sixel;
        int cell_width, cell_height;
    };
    const Case cases[] = {
        {"\x1b[?62;4;22c", true, false, true, 0, 0},
        {"\x1b[?62;22c", true, false, false, 0, 0},
        // The first parameter is the terminal's class: a VT132 (class 4) has no sixel.
        {"\x1b[?4;6c", true, false, false, 0, 0},
        {"\x1b[?4c", true, false, false, 0, 0},
        {"\x1b_Gi=31;OK\x1b\\x\x1b[6;16;8t\x1b[?62;1c", true, true, false, 8, 16},
        {"\x1b_Gi=31;ENOENT\x1b\\\x1b[6;0;8t", false, false, false, 0, 0},
        {"\x1b[6;1000;8t\x1b[?1;2c", true, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        const ProbeResult r = read_probe_answers(decode_all(c.answers));
        SCOPED_TRACE(testing::PrintToString(std::string(c.answers)));
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.kitty, c.kitty);
        EXPECT_EQ(r.sixel, c.sixel);
        EXPECT_EQ(r.cell_width_px, c.cell_width);
        EXPECT_EQ(r.cell_height_px, c.cell_height);
    }
}

} // namespace
} // namespace host::terminal
