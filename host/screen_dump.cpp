/*
 * Writes the PC's screen as text: the video mode from the BIOS data area, then, if the card is in
 * text mode, characters, attributes and cursor from a single TextFrame, so the three parts agree
 * with each other. In other modes the mode line is the whole result.
 */
#include "host/screen_dump.h"

#include "io/text.h"
#include "pc/address.h"
#include "pc/cp437.h"
#include "pc/display.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <cstdio>

namespace host {

std::string screen_dump(pc::Pc& pc) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "mode %02Xh\n", pc.memory().read8(pc::bda::kVideoMode));
    std::string out = buf;
    if (!pc.vga().text_mode())
        return out;

    pc::TextFrame frame;
    pc.vga().text_frame(frame);
    for (int row = 0; row < pc::TextFrame::kRows; ++row) {
        for (int col = 0; col < pc::TextFrame::kColumns; ++col) {
            uint8_t ch = frame.at(row, col).ch;
            // A zero byte is written as a blank, which keeps NUL out of the text and the columns
            // lined up.
            io::append_utf8(out, ch == 0 ? U' ' : pc::kCp437ToUnicode[ch]);
        }
        out.push_back('\n');
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int row = 0; row < pc::TextFrame::kRows; ++row) {
        for (int col = 0; col < pc::TextFrame::kColumns; ++col) {
            uint8_t attr = frame.at(row, col).attr;
            // High half first, so attribute 1Fh becomes "1F"; a cell takes two digits with no gap
            // between cells.
            out.push_back(kHex[attr >> 4]);
            out.push_back(kHex[attr & 15]);
        }
        out.push_back('\n');
    }
    std::snprintf(buf, sizeof buf, "cursor %d %d %s\n", frame.cursor_row, frame.cursor_column,
                  frame.cursor_visible ? "shown" : "hidden");
    out += buf;
    return out;
}

} // namespace host
