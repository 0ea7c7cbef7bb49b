// Input status registers: 3DAh/3BAh (retrace and display enable, following the PC's
// clock; reading it resets the attribute flip-flop) and 3C2h.
#include "pc/clock.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

// The raster of one family of modes.
struct FrameTiming {
    uint32_t line_ns;
    uint32_t total_lines;
    uint32_t retrace_start_line; // vertical sync: bit 3 of input status
    uint32_t retrace_lines;
};

// VGA: 31.47 kHz lines, 449 lines (70 Hz) or 525 (60 Hz, 480-line mode).
// EGA: 21.85 kHz lines, 366 lines in 350-line modes; 15.7 kHz, 262 lines in 200-line modes.
constexpr FrameTiming kVga70{31778, 449, 412, 2};
constexpr FrameTiming kVga60{31778, 525, 490, 2};
constexpr FrameTiming kEga350{45766, 366, 354, 2};
constexpr FrameTiming kEga200{63556, 262, 225, 3};

} // namespace

uint8_t Vga::input_status() {
    regs_.attr.flip_flop_data = false;
    clock_.pass_us(kStatusReadUs);

    const auto& r = regs_.crtc.regs;
    auto overflow = vga::reg_from<vga::CrtcOverflow>(r[vga::crtc::kOverflow]);
    uint32_t display_lines = uint32_t(r[vga::crtc::kVerticalDisplayEnd]) +
                             (overflow.vdisplay_end_8 << 8) +
                             (is_vga() ? overflow.vdisplay_end_9 << 9 : 0) + 1;
    const FrameTiming& t = is_vga() ? (display_lines >= 480 ? kVga60 : kVga70)
                                    : (display_lines >= 300 ? kEga350 : kEga200);
    uint32_t active_lines =
        display_lines < t.retrace_start_line ? display_lines : t.retrace_start_line;
    uint64_t frame_ns = uint64_t(t.line_ns) * t.total_lines;
    uint64_t phase_ns = (clock_.now_us() * 1000) % frame_ns;
    uint32_t line = uint32_t(phase_ns / t.line_ns);
    uint32_t in_line_ns = uint32_t(phase_ns % t.line_ns);

    bool retrace = line >= t.retrace_start_line && line < t.retrace_start_line + t.retrace_lines;
    // About a fifth of each line is horizontal blanking.
    bool blank = line >= active_lines || in_line_ns >= t.line_ns * 4 / 5;
    return uint8_t((blank ? 0x01 : 0) | (retrace ? 0x08 : 0));
}

uint8_t Vga::input_status_0() const {
    // Switch sense reads 1: a colour display is attached.
    return 0x10;
}

} // namespace pc
