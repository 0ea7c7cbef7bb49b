#pragma once

#include "pc/display.h"

#include <array>
#include <bit>
#include <cstdint>

// The register blocks of the EGA/VGA card as small named bit fields. Each register reads
// and writes as one byte through reg_byte/reg_from.
namespace pc::vga {

template <class Reg>
constexpr uint8_t reg_byte(Reg r) {
    static_assert(sizeof(Reg) == 1);
    return std::bit_cast<uint8_t>(r);
}
template <class Reg>
constexpr Reg reg_from(uint8_t v) {
    static_assert(sizeof(Reg) == 1);
    return std::bit_cast<Reg>(v);
}

// Miscellaneous output (3C2h write, 3CCh read): colour or mono I/O ports, sync polarity.
struct MiscOutput {
    uint8_t colour_io : 1; // 1: CRTC at 3D4h, status at 3DAh; 0: 3B4h, 3BAh
    uint8_t ram_enable : 1;
    uint8_t clock_select : 2;
    uint8_t : 1;
    uint8_t odd_even_page : 1;
    uint8_t hsync_negative : 1;
    uint8_t vsync_negative : 1; // set in 350-line modes (the EGA monitor reads rgbRGB then)
};

// Sequencer clocking mode (SR1): 8- or 9-dot cells, halved dot clock, screen off.
struct SeqClocking {
    uint8_t eight_dot : 1;
    uint8_t : 1;
    uint8_t shift_load : 1;
    uint8_t half_dot_clock : 1; // 320-pixel modes
    uint8_t shift_four : 1;
    uint8_t screen_off : 1;
    uint8_t : 2;
};

// Sequencer character map select (SR3): the text fonts chosen by attribute bit 3.
struct SeqCharMap {
    uint8_t map_b_low : 2;
    uint8_t map_a_low : 2;
    uint8_t map_b_high : 1;
    uint8_t map_a_high : 1;
    uint8_t : 2;
};

// Sequencer memory mode (SR4): odd/even or sequential addressing, chain-4.
struct SeqMemoryMode {
    uint8_t : 1;
    uint8_t extended : 1;
    uint8_t sequential : 1; // 0: odd/even (text modes)
    uint8_t chain4 : 1;
    uint8_t : 4;
};

struct Sequencer {
    uint8_t index = 0;
    uint8_t reset = 3;
    SeqClocking clocking{};
    uint8_t map_mask = 0x0F; // SR2: the planes CPU writes reach
    SeqCharMap char_map{};
    SeqMemoryMode memory_mode{};
};

// Graphics controller data rotate (GR3): rotate count and the latch function.
struct GfxRotate {
    uint8_t count : 3;
    uint8_t function : 2; // 0 replace, 1 AND, 2 OR, 3 XOR
    uint8_t : 3;
};

// Graphics controller mode (GR5): write mode, read mode, odd/even reads.
struct GfxMode {
    uint8_t write_mode : 2;
    uint8_t : 1;
    uint8_t read_mode : 1;
    uint8_t odd_even : 1;
    uint8_t shift_interleave : 1;
    uint8_t shift_256 : 1;
    uint8_t : 1;
};

// Graphics controller miscellaneous (GR6): graphics/text, chained odd/even, memory map.
struct GfxMisc {
    uint8_t graphics : 1;
    uint8_t chain_odd_even : 1;
    uint8_t memory_map : 2; // 0 A0000h 128K, 1 A0000h 64K, 2 B0000h 32K, 3 B8000h 32K
    uint8_t : 4;
};

struct Graphics {
    uint8_t index = 0;
    uint8_t set_reset = 0;           // GR0
    uint8_t enable_set_reset = 0;    // GR1
    uint8_t colour_compare = 0;      // GR2
    GfxRotate rotate{};              // GR3
    uint8_t read_map = 0;            // GR4
    GfxMode mode{};                  // GR5
    GfxMisc misc{};                  // GR6
    uint8_t colour_dont_care = 0x0F; // GR7
    uint8_t bit_mask = 0xFF;         // GR8
};

// Attribute mode control (AR10h): graphics/text, line graphics, blink, colour select use.
struct AttrMode {
    uint8_t graphics : 1;
    uint8_t mono : 1;
    uint8_t line_graphics : 1; // 9th dot repeats the 8th for C0h-DFh
    uint8_t blink : 1;         // attribute bit 7 blinks instead of brightening the background
    uint8_t : 1;
    uint8_t pan_compat : 1;
    uint8_t pixel_width : 1;
    uint8_t p54_select : 1; // colour bits 5-4 from colour select bits 1-0
};

struct Attribute {
    uint8_t index = 0;                 // bits 0-4 of the index/data port
    bool palette_source = false;       // index bit 5: the display reads the palette
    bool flip_flop_data = false;       // next 3C0h write is data
    std::array<uint8_t, 16> palette{}; // AR00h-0Fh, 6-bit
    AttrMode mode{};                   // AR10h
    uint8_t overscan = 0;              // AR11h
    uint8_t plane_enable = 0x0F;       // AR12h
    uint8_t pel_panning = 0;           // AR13h
    uint8_t colour_select = 0;         // AR14h
};

// One DAC entry: 6-bit red, green, blue.
struct DacColour {
    uint8_t r = 0, g = 0, b = 0;
};

struct Dac {
    std::array<DacColour, 256> colours{};
    uint8_t write_index = 0;
    uint8_t read_index = 0;
    uint8_t component = 0; // 0 red, 1 green, 2 blue
    bool reading = false;  // the last index written was the read index
    uint8_t pel_mask = 0xFF;
    std::array<uint8_t, 3> pending{};
};

// CRTC maximum scan line (09h): character height, double scanning.
struct CrtcMaxScan {
    uint8_t max_scan : 5;
    uint8_t vblank_start_9 : 1;
    uint8_t line_compare_9 : 1;
    uint8_t double_scan : 1;
};

// CRTC overflow (07h): the high bits of the vertical counts.
struct CrtcOverflow {
    uint8_t vtotal_8 : 1;
    uint8_t vdisplay_end_8 : 1;
    uint8_t vretrace_start_8 : 1;
    uint8_t vblank_start_8 : 1;
    uint8_t line_compare_8 : 1;
    uint8_t vtotal_9 : 1;
    uint8_t vdisplay_end_9 : 1;
    uint8_t vretrace_start_9 : 1;
};

// CRTC cursor start (0Ah) and end (0Bh): the cursor's scan lines and whether it shows.
struct CrtcCursorStart {
    uint8_t start : 5;
    uint8_t off : 1;
    uint8_t : 2;
};
struct CrtcCursorEnd {
    uint8_t end : 5;
    uint8_t skew : 2;
    uint8_t : 1;
};

// CRTC underline location (14h): doubleword addressing.
struct CrtcUnderline {
    uint8_t location : 5;
    uint8_t count_by_4 : 1;
    uint8_t doubleword : 1;
    uint8_t : 1;
};

// CRTC mode control (17h): byte or word addressing.
struct CrtcModeControl {
    uint8_t cga_compat : 1;
    uint8_t hercules_compat : 1;
    uint8_t hretrace_select : 1;
    uint8_t count_by_2 : 1;
    uint8_t : 1;
    uint8_t address_wrap : 1;
    uint8_t byte_mode : 1;
    uint8_t enable : 1;
};

// CRTC vertical retrace end (11h): bit 7 write-protects 00h-07h.
struct CrtcRetraceEnd {
    uint8_t end : 4;
    uint8_t : 3;
    uint8_t protect : 1;
};

// The card's I/O ports (the colour addresses; a monochrome card answers at 3B4h and 3BAh).
namespace port {
constexpr uint16_t kAttribute = 0x3C0; // index and data by turns, as the flip-flop says
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kSeqData = 0x3C5;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGfxIndex = 0x3CE;
constexpr uint16_t kGfxData = 0x3CF;
constexpr uint16_t kCrtcIndexColour = 0x3D4;
constexpr uint16_t kStatusColour = 0x3DA;
// Input status 1 lies six ports above the CRTC's index port; reading it resets the
// attribute controller's flip-flop to index.
constexpr uint16_t kStatusAfterCrtc = 6;
} // namespace port

namespace status {
constexpr uint8_t kVerticalRetrace = 0x08;
} // namespace status

namespace seq {
constexpr uint8_t kMapMask = 0x02;
} // namespace seq

namespace gfx {
constexpr uint8_t kSetReset = 0x00;
constexpr uint8_t kEnableSetReset = 0x01;
constexpr uint8_t kRotate = 0x03;
constexpr uint8_t kReadMap = 0x04;
constexpr uint8_t kMode = 0x05;
} // namespace gfx

namespace attr {
constexpr uint8_t kModeControl = 0x10;
constexpr uint8_t kPelPanning = 0x13;
constexpr uint8_t kColourSelect = 0x14;
// Index bit 5: the display reads the palette again (clear while the palette is written).
constexpr uint8_t kPaletteSource = 0x20;
// Mode control bits.
constexpr uint8_t kModeGraphics = 0x01;
constexpr uint8_t kModeP54Select = 0x80; // colour bits 5-4 from colour select bits 1-0
} // namespace attr

namespace crtc {
constexpr uint8_t kHorizontalDisplayEnd = 0x01;
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kPresetRowScan = 0x08;
constexpr uint8_t kMaxScanLine = 0x09;
constexpr uint8_t kCursorStart = 0x0A;
constexpr uint8_t kCursorEnd = 0x0B;
constexpr uint8_t kStartHigh = 0x0C;
constexpr uint8_t kStartLow = 0x0D;
constexpr uint8_t kCursorHigh = 0x0E;
constexpr uint8_t kCursorLow = 0x0F;
constexpr uint8_t kRetraceEnd = 0x11;
constexpr uint8_t kVerticalDisplayEnd = 0x12;
constexpr uint8_t kOffset = 0x13;
constexpr uint8_t kUnderline = 0x14;
constexpr uint8_t kModeControl = 0x17;
constexpr uint8_t kLineCompare = 0x18;
constexpr uint8_t kCount = 0x19;
} // namespace crtc

struct Crtc {
    uint8_t index = 0;
    std::array<uint8_t, crtc::kCount> regs{};
};

// Everything the card holds besides its memory.
struct VgaRegisters {
    MiscOutput misc{};
    Sequencer seq{};
    Graphics gfx{};
    Attribute attr{};
    Dac dac{};
    Crtc crtc{};
    uint8_t feature_control = 0;
};

} // namespace pc::vga
