/*
 * Decodes the bytes of mouse reports and checks what comes out, with reports and keys gathered in
 * separate lists. Each list is compared in its own order; the order between a report and a key is
 * not. A last test splits one report over two reads.
 */
#include "host/terminal/key_decoder.h"
#include "host/terminal/mouse_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::terminal::decode_all;
using host::terminal::InputEvent;
using host::terminal::MouseReport;
using Action = MouseReport::Action;

// Both lists empty means the bytes must be swallowed without a trace.
struct MouseCase {
    const char* what;
    std::string bytes;
    // The mouse reports and keys, in order (a key as a report-less event).
    std::vector<MouseReport> reports;
    std::vector<uint16_t> keys;
};

// Builds the expected report with row and column counted from 0. The terminal sends them from 1
// and column first, so ESC [<0;10;5M is row 4, column 9.
MouseReport report(Action action, int button, int row, int column, bool shift = false,
                   bool alt = false, bool ctrl = false) {
    MouseReport r;
    r.action = action;
    r.button = button;
    r.row = row;
    r.column = column;
    r.shift = shift;
    r.alt = alt;
    r.ctrl = ctrl;
    return r;
}

// The first number adds flags to the button: 4 shift, 8 alt, 16 ctrl, 32 motion, 64 wheel. So 52
// is 32 + 16 + 4, a ctrl+shift drag with button 0, and 81 is 64 + 16 + 1, ctrl with wheel down.
const std::vector<MouseCase> kCases = {
    {"left press", "\x1b[<0;10;5M", {report(Action::Press, 0, 4, 9)}, {}},
    {"left release", "\x1b[<0;10;5m", {report(Action::Release, 0, 4, 9)}, {}},
    {"right press", "\x1b[<2;1;1M", {report(Action::Press, 2, 0, 0)}, {}},
    {"middle press", "\x1b[<1;80;25M", {report(Action::Press, 1, 24, 79)}, {}},
    {"drag with left", "\x1b[<32;12;7M", {report(Action::Motion, 0, 6, 11)}, {}},
    {"motion, no button", "\x1b[<35;3;4M", {report(Action::Motion, 3, 3, 2)}, {}},
    {"wheel up", "\x1b[<64;5;6M", {report(Action::WheelUp, 0, 5, 4)}, {}},
    {"wheel down", "\x1b[<65;5;6M", {report(Action::WheelDown, 0, 5, 4)}, {}},
    {"shift+left", "\x1b[<4;2;2M", {report(Action::Press, 0, 1, 1, true)}, {}},
    {"alt+right", "\x1b[<10;2;2M", {report(Action::Press, 2, 1, 1, false, true)}, {}},
    {"ctrl+wheel down",
     "\x1b[<81;2;2M",
     {report(Action::WheelDown, 0, 1, 1, false, false, true)},
     {}},
    {"ctrl+shift drag",
     "\x1b[<52;200;60M",
     {report(Action::Motion, 0, 59, 199, true, false, true)},
     {}},
    {"press then key", "\x1b[<0;1;1Ma", {report(Action::Press, 0, 0, 0)}, {0x1E61}},
    // Nothing we use, and never a key.
    {"horizontal wheel", "\x1b[<66;5;6M", {}, {}},
    {"button 8", "\x1b[<128;5;6M", {}, {}},
    {"no column", "\x1b[<0;5M", {}, {}},
    {"row 0", "\x1b[<0;5;0M", {}, {}},
    {"sub-parameter", "\x1b[<0;1:2;5M", {}, {}},
    {"too many numbers", "\x1b[<0;1;2;3M", {}, {}},
    {"wheel release", "\x1b[<64;5;6m", {}, {}},
    // The legacy X10 form: CSI M and three raw bytes, dropped whole.
    {"X10 press", "\x1b[M !!", {}, {}},
    {"X10 then key", "\x1b[M#AAb", {}, {0x3062}},
    {"X10 cut short", "\x1b[M ", {}, {}},
};

TEST(MouseDecoder, SgrReportsAndTheLegacyFormAsBytes) {
    for (const MouseCase& c : kCases) {
        std::vector<MouseReport> reports;
        std::vector<uint16_t> keys;
        for (const InputEvent& e : decode_all(c.bytes)) {
            // The X10 rows depend on both branches: in ESC [M#AAb the bytes #AA must not show up
            // as keys, while the b after them must.
            if (e.kind == InputEvent::Kind::Mouse)
                reports.push_back(e.mouse);
            else if (e.kind == InputEvent::Kind::Key)
                keys.push_back(e.key);
        }
        EXPECT_EQ(reports, c.reports) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

// The cut falls inside the number 12. Taking the 1 as a finished column would give 0 instead of
// 11.
TEST(MouseDecoder, ReportSplitAcrossReadsIsOneReport) {
    host::terminal::KeyDecoder d(50'000);
    std::vector<InputEvent> out;
    d.feed("\x1b[<0;1", 0);
    d.take(10, out);
    EXPECT_TRUE(out.empty());
    d.feed("2;3M", 20);
    d.take(20, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].mouse, report(Action::Press, 0, 2, 11));
}

} // namespace
