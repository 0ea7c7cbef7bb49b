// Mode setting, line width and hardware panning.
#include "viewer/display/video.h"

#include "pc/address.h"
#include "pc/pc.h"
#include "pc/vga/registers.h"

namespace viewer {

namespace {

namespace port = pc::vga::port;
namespace attr = pc::vga::attr;
namespace crtc = pc::vga::crtc;
using pc::vga::status::kVerticalRetrace;

uint16_t crtc_port(pc::Pc& pc) {
    return pc.memory().read16(pc::bda::kCrtcPort);
}

// One 16-bit write to the CRTC: index in the low byte, value in the high byte.
void crtc_write(pc::Pc& pc, uint16_t port, uint8_t index, uint8_t value) {
    pc.out16(port, uint16_t(value << 8 | index));
}

} // namespace

void set_video_mode(pc::Pc& pc, DisplayState& state, int16_t mode, int16_t width, int16_t height) {
    VideoState& v = state.video;
    // Bit 7 is dropped only to pick the geometry; the BIOS call below still gets it, so 0x8D is
    // sized as mode 13.
    int16_t base_mode = int16_t(mode & ~kKeepMemory);
    switch (base_mode) {
    case kMode320x200: v.screen_width = 320, v.screen_height = 200; break;
    case kMode640x200: v.screen_width = 640, v.screen_height = 200; break;
    case kMode640x350: v.screen_width = 640, v.screen_height = 350; break;
    case kMode640x480: v.screen_width = 640, v.screen_height = 480; break;
    default: break;
    }

    pc::Regs r;
    r.ax = uint8_t(mode);
    pc.int10(r);

    // Mode 3 keeps the virtual geometry of the mode before it. For the rest this must follow the
    // BIOS call, which resets the line length.
    if (base_mode != 3) {
        v.virtual_width = width;
        v.virtual_height = height;
        uint16_t w = uint16_t(width);
        // Rounded up to whole bytes: 752 pixels give 94, and 750 give 93 + 1 = 94.
        v.bytes_per_row = uint16_t(w / 8 + (w % 8 != 0 ? 1 : 0));
        set_logical_width(pc, width, height);
    }
    set_display_start(pc, v, 0, 0);

    if (state.adapter == AdapterClass::VgaColour)
        set_identity_palette(pc);
}

void set_attribute_graphics_mode(pc::Pc& pc) {
    pc.in8(static_cast<uint16_t>(crtc_port(pc) + port::kStatusAfterCrtc)); // flip-flop to index
    pc.out8(port::kAttribute, attr::kModeControl);
    pc.out8(port::kAttribute, attr::kModeGraphics | attr::kModeP54Select);
    pc.out8(port::kAttribute, attr::kColourSelect);
    // The attribute port alternates between index and data, so these four writes form two pairs
    // and none may be left out.
    pc.out8(port::kAttribute, 0x00);
}

void set_identity_palette(pc::Pc& pc) {
    // Palette values then supply only the low four bits of the DAC number, and the colour select
    // value 0 supplies the rest.
    set_attribute_graphics_mode(pc);
    for (int16_t n = 0; n < 16; ++n)
        set_palette_register(pc, n, n);
}

void reset_write_logic(pc::Pc& pc) {
    namespace gfx = pc::vga::gfx;
    pc.out16(port::kGfxIndex, gfx::kSetReset);
    pc.out16(port::kGfxIndex, gfx::kEnableSetReset);
    pc.out16(port::kGfxIndex, gfx::kRotate);
}

void set_text_mode(pc::Pc& pc) {
    pc::Regs r;
    r.ax = 0x0003;
    pc.int10(r);
}

void set_logical_width(pc::Pc& pc, int16_t width, int16_t height) {
    auto& mem = pc.memory();
    uint16_t pixels_per_column = mem.read8(pc::bda::kVideoMode) == 7 ? 9 : 8;
    // The quotients are 8-bit, as the division instruction gives them.
    uint8_t columns = uint8_t(uint16_t(width) / pixels_per_column);
    // 752 pixels give 94 columns; 2048 would give 256, which wraps to 0 in this byte.
    mem.write8(pc::bda::kScreenColumns, columns);
    uint8_t char_height = mem.read8(pc::bda::kCharHeight);
    uint8_t rows = char_height ? uint8_t(uint16_t(height) / char_height) : 0;
    mem.write8(pc::bda::kScreenRowsMinus1, uint8_t(rows - 1));
    mem.write16(pc::bda::kRegenLength, uint16_t(rows * columns));
    // The offset register counts words, so 94 byte columns become 47; an odd count loses its last
    // byte.
    crtc_write(pc, crtc_port(pc), crtc::kOffset, static_cast<uint8_t>(columns / 2));
}

void set_display_start(pc::Pc& pc, const VideoState& video, int16_t x, int16_t y) {
    auto& mem = pc.memory();
    uint8_t mode = mem.read8(pc::bda::kVideoMode);
    uint16_t ux = uint16_t(x), uy = uint16_t(y);
    uint16_t start = 0;
    uint8_t pel_panning = 0, preset_row_scan = 0;
    if (mode > 7) {
        // With 94 bytes a row, x = 13 and y = 5 start at byte 5 * 94 + 1 = 471, and panning
        // supplies the other 5 pixels.
        start = uint16_t(uy * video.bytes_per_row + ux / 8);
        pel_panning = uint8_t(ux % 8);
    } else {
        bool nine_dots = mode == 7 || (mem.read8(pc::bda::kVgaFlags) & 0x01);
        uint16_t cell_width = nine_dots ? 9 : 8;
        uint16_t char_height = mem.read8(pc::bda::kCharHeight);
        if (char_height == 0)
            char_height = 16;
        uint16_t column = ux / cell_width;
        // With nine-dot cells the value 8 means no shift and 0 means one dot: x = 9 gives 8, x =
        // 10 gives 0.
        if (nine_dots)
            pel_panning = uint8_t(ux % 9 == 0 ? 8 : ux % 9 - 1);
        else
            pel_panning = uint8_t(ux % 8);
        preset_row_scan = uint8_t(uy % char_height);
        start = uint16_t((uy / char_height) * video.bytes_per_row / 2 + column);
    }

    uint16_t port = crtc_port(pc);
    uint16_t status = static_cast<uint16_t>(port + port::kStatusAfterCrtc);
    // The start address changes while a frame is shown and takes effect at the next one.
    while (!(pc.in8(status) & kVerticalRetrace)) {
    }
    // Waiting for the retrace to begin and then to end leaves nearly a whole frame for writing
    // both address halves.
    while (pc.in8(status) & kVerticalRetrace) {
    }
    {
        // With interrupts off, no handler can delay the second half until a retrace has taken up a
        // mixed address.
        pc::InterruptsOff off(pc);
        crtc_write(pc, port, crtc::kStartHigh, static_cast<uint8_t>(start >> 8));
        crtc_write(pc, port, crtc::kStartLow, static_cast<uint8_t>(start));
    }
    // The pel panning changes in the retrace before that frame.
    while (!(pc.in8(status) & kVerticalRetrace)) {
    }
    {
        // The last status read above also set the attribute port to expect an index; a handler
        // touching that port now would swap index and data.
        pc::InterruptsOff off(pc);
        crtc_write(pc, port, crtc::kPresetRowScan, preset_row_scan);
        // The palette stays on the display while the panning changes.
        pc.out8(port::kAttribute, attr::kPelPanning | attr::kPaletteSource);
        pc.out8(port::kAttribute, pel_panning);
    }
}

} // namespace viewer
