// Interrupt 10h AH=00h: set a video mode, bit 7 of the mode keeping video memory.
#include "pc/address.h"
#include "pc/bios/mode_params.h"
#include "pc/bios/video_bios.h"
#include "pc/memory.h"
#include "pc/vga/font.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {

// Mode 83h is thus mode 03h with memory kept. set_mode also copies the bit to 40:87h, where AH=0Fh
// picks it up.
constexpr uint8_t kKeepMemory = 0x80;

// The DAC's default colours for entries 0-63 (6-bit intensities).
vga::DacColour default_dac_colour(uint8_t i, bios::DacTable table) {
    auto bit = [&](int n) { return (i >> n) & 1; };
    // Bits 0-2 add 42 and bits 3-5 add 21 to blue, green and red, 63 together. Entry 14h gives red
    // 42, green 21, blue 0.
    if (table == bios::DacTable::RgbRgb)
        return {uint8_t(42 * bit(2) + 21 * bit(5)), uint8_t(42 * bit(1) + 21 * bit(4)),
                uint8_t(42 * bit(0) + 21 * bit(3))};
    // Bit 4 brightens all three components. Bits 3 and 5 are ignored, so entries 08h-0Fh repeat
    // 00h-07h.
    vga::DacColour c{uint8_t(42 * bit(2) + 21 * bit(4)), uint8_t(42 * bit(1) + 21 * bit(4)),
                     uint8_t(42 * bit(0) + 21 * bit(4))};
    // The mask leaves out the ignored bits, so the repeats at 0Eh, 26h and 2Eh turn brown as well,
    // while 16h, with intensity, stays yellow.
    if ((i & 0x17) == 0x06)
        c.g = 21; // brown
    return c;
}

} // namespace

void VideoBios::set_mode(uint8_t mode) {
    bool keep_memory = mode & kKeepMemory;
    mode &= 0x7F;
    const bios::ModeParams* p = bios::find_mode(mode, vga_.is_vga());
    if (!p)
        return; // the card has no such mode: nothing changes

    // The BIOS variables come before the hardware because later steps read them back: crtc_port
    // the port, set_cursor_shape the character height, set_cursor_position the page and its start.
    memory_.write8(bda::kVideoMode, mode);
    memory_.write16(bda::kScreenColumns, p->columns);
    memory_.write16(bda::kRegenLength, p->regen_length);
    memory_.write16(bda::kPageStart, 0);
    memory_.write8(bda::kActivePage, 0);
    memory_.write16(bda::kCrtcPort, 0x3D4);
    memory_.write8(bda::kModeSelect, p->text ? 0x29 : 0x1E);
    memory_.write8(bda::kPalette, p->text ? 0x30 : 0x3F);
    memory_.write8(bda::kScreenRowsMinus1, uint8_t(p->rows - 1));
    memory_.write16(bda::kCharHeight, p->char_height);
    uint8_t misc = memory_.read8(bda::kEgaMisc);
    memory_.write8(bda::kEgaMisc, uint8_t((misc & 0x7F) | (keep_memory ? kKeepMemory : 0)));
    for (int page = 0; page < 8; ++page)
        memory_.write16(bda::kCursorPos + page * 2, 0);

    load_registers(*p);
    if (vga_.is_vga())
        load_dac(*p);
    // Clearing relies on the addressing that load_registers has just set, and must precede
    // load_font, which remaps the memory for a while.
    if (!keep_memory)
        clear_memory(*p);
    // Done even when memory is kept, as a graphics mode may have drawn over plane 2, where the
    // font lives.
    if (p->text)
        load_font(p->char_height);
    // Given for an 8-line cell; set_cursor_shape scales it to the mode's character height.
    set_cursor_shape(0x06, 0x07);
    set_cursor_position(0, 0, 0);
}

void VideoBios::load_registers(const bios::ModeParams& p) {
    out_index(0x3C4, 0x00, 0x01); // synchronous reset while the clocks change
    out(0x3C2, p.misc);
    for (uint8_t i = 0; i < 4; ++i)
        out_index(0x3C4, uint8_t(i + 1), p.seq[i]);
    out_index(0x3C4, 0x00, 0x03);

    uint16_t crtc = crtc_port();
    // Bit 7 of register 11h locks registers 00h-07h. The loop writes in ascending order, so the
    // table's own value for 11h arrives after those are loaded.
    out_index(crtc, 0x11, uint8_t(vga_.crtc(0x11) & 0x7F)); // lift the write protection
    for (uint8_t i = 0; i < p.crtc.size(); ++i)
        out_index(crtc, i, p.crtc[i]);

    // Port 3C0h takes index and value in turn; after the reset the next write counts as an index.
    vga_.reset_attribute_flip_flop();
    for (uint8_t i = 0; i < p.attr.size(); ++i) {
        out(0x3C0, i);
        out(0x3C0, p.attr[i]);
    }
    out(0x3C0, 0x14);
    out(0x3C0, 0x00);
    out(0x3C0, 0x20); // palette to the display again

    for (uint8_t i = 0; i < p.gfx.size(); ++i)
        out_index(0x3CE, i, p.gfx[i]);
}

void VideoBios::load_dac(const bios::ModeParams& p) {
    out(0x3C6, 0xFF);
    // The index is set once: the DAC moves to the next entry after every third write to 3C9h.
    out(0x3C8, 0x00);
    for (int i = 0; i < 256; ++i) {
        vga::DacColour c = i < 64 ? default_dac_colour(uint8_t(i), p.dac) : vga::DacColour{};
        out(0x3C9, c.r);
        out(0x3C9, c.g);
        out(0x3C9, c.b);
    }
}

void VideoBios::clear_memory(const bios::ModeParams& p) {
    // 4000h words fill the whole 32 KB window, hence all text pages, not just the visible one.
    if (p.text) {
        // Blanks in light grey on black, through odd/even addressing.
        for (uint32_t i = 0; i < 0x4000; ++i)
            memory_.write16(0xB8000 + i * 2, 0x0720);
        return;
    }
    out_index(0x3C4, 0x02, 0x0F);
    memory_.fill(0xA0000, 0, 0x10000);
}

void VideoBios::load_font(uint8_t char_height) {
    // Plane 2 alone, sequential addressing, mapped at A0000h.
    out_index(0x3C4, 0x02, 0x04);
    out_index(0x3C4, 0x04, 0x07);
    out_index(0x3CE, 0x04, 0x02);
    out_index(0x3CE, 0x05, 0x00);
    out_index(0x3CE, 0x06, 0x04);
    const uint8_t* glyphs = char_height == 14 ? font::kCp437_8x14.data() : font::kCp437_8x16.data();
    uint32_t height = char_height == 14 ? 14 : 16;
    // Each glyph occupies a 32-byte slot whatever its height. In the 14-line font, character 41h
    // is read from offset 910 and written at A0820h, followed by 18 zero lines.
    for (uint32_t c = 0; c < 256; ++c)
        for (uint32_t line = 0; line < 32; ++line)
            memory_.write8(0xA0000 + c * 32 + line, line < height ? glyphs[c * height + line] : 0);
    // Back to the text mode's odd/even access of planes 0 and 1 at B8000h.
    out_index(0x3C4, 0x02, 0x03);
    out_index(0x3C4, 0x04, vga_.is_vga() ? 0x02 : 0x03);
    out_index(0x3CE, 0x04, 0x00);
    out_index(0x3CE, 0x05, 0x10);
    out_index(0x3CE, 0x06, 0x0E);
}

} // namespace pc
