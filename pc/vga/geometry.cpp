/*
 * Turns raw CRTC, sequencer and attribute registers into the picture's size and the addressing of
 * its rows, which the renderer then walks. The line count comes first because both branches divide
 * it, text into character rows and graphics into repeated memory rows. Clamping comes last.
 */
#include "pc/vga/geometry.h"

#include <algorithm>

namespace pc::vga {

DisplayGeometry display_geometry(const VgaRegisters& regs, bool vga) {
    const auto& r = regs.crtc.regs;
    DisplayGeometry g;
    g.text = !regs.attr.mode.graphics;
    g.columns = r[crtc::kHorizontalDisplayEnd] + 1;

    auto overflow = reg_from<CrtcOverflow>(r[crtc::kOverflow]);
    auto max_scan = reg_from<CrtcMaxScan>(r[crtc::kMaxScanLine]);
    // The registers hold the last line's number, hence the + 1: 8Fh with vdisplay_end_8 set gives
    // 143 + 256 + 1 = 400.
    int lines = r[crtc::kVerticalDisplayEnd] + (overflow.vdisplay_end_8 << 8) +
                (vga ? overflow.vdisplay_end_9 << 9 : 0) + 1;
    if (vga && max_scan.double_scan)
        lines /= 2;

    g.start = uint32_t(r[crtc::kStartHigh]) << 8 | r[crtc::kStartLow];
    g.pitch = uint32_t(r[crtc::kOffset]) * 2;
    auto mode_control = reg_from<CrtcModeControl>(r[crtc::kModeControl]);
    auto underline = reg_from<CrtcUnderline>(r[crtc::kUnderline]);
    g.address_shift = underline.doubleword ? 2 : mode_control.byte_mode ? 0 : 1;

    int pan = regs.attr.pel_panning;
    if (g.text) {
        g.cell_width = vga && !regs.seq.clocking.eight_dot ? 9 : 8;
        g.char_height = max_scan.max_scan + 1;
        g.width = g.columns * g.cell_width;
        g.height = lines;
        // Rounds up so that a partly visible last row counts: 480 lines of 14 give 35 rows.
        g.text_rows = (lines + g.char_height - 1) / g.char_height;
        g.preset_row = (r[crtc::kPresetRowScan] & 0x1F) % g.char_height;
        // In 9-dot cells a value of 8 means no shift and 0-7 shift by 1-8.
        g.pan = g.cell_width == 9 ? (pan >= 8 ? 0 : pan + 1) : (pan & 7);
    } else {
        g.row_repeat = max_scan.max_scan + 1;
        g.width = g.columns * 8;
        g.height = lines / g.row_repeat;
        g.pan = pan & 7;
    }
    g.width = std::clamp(g.width, 1, kMaxWidth);
    // The graphics division can reach 0, as with 1 line and a repeat of 2; this raises it to 1.
    g.height = std::clamp(g.height, 1, kMaxHeight);
    return g;
}

} // namespace pc::vga
