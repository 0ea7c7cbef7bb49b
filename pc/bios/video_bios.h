#pragma once

#include "pc/adapter.h"
#include "pc/regs.h"

#include <cstdint>

namespace pc {

class Memory;
class Vga;

namespace bios {
struct ModeParams;
}

// The video BIOS: interrupt 10h over the card, with its variables in the BIOS data area.
// It programs the card through its I/O ports and memory window, as the real BIOS does.
class VideoBios {
public:
    VideoBios(Vga& vga, Memory& memory, Adapter adapter);

    // What the BIOS does at switch-on: BIOS data area set up, text mode 3.
    void power_on();
    void int10(Regs& regs);

private:
    // Modes (video_modes.cpp).
    void set_mode(uint8_t mode);
    void load_registers(const bios::ModeParams& p);
    void load_dac(const bios::ModeParams& p);
    void clear_memory(const bios::ModeParams& p);
    void load_font(uint8_t char_height);

    // Palette and DAC, AH=10h (video_palette.cpp).
    void palette_function(Regs& regs);
    void write_attribute(uint8_t index, uint8_t value);
    uint8_t read_attribute(uint8_t index);

    // Cursor and text, AH=01h-0Eh (video_text.cpp).
    void set_cursor_shape(uint8_t start, uint8_t end);
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column);
    void select_page(uint8_t page);
    enum class Scroll { Up, Down };
    enum class Cells { CharactersAndAttributes, CharactersOnly };
    void scroll(Regs& regs, Scroll direction);
    void write_chars(Regs& regs, Cells written);
    void teletype(uint8_t ch);
    uint32_t cell_address(uint8_t page, uint8_t row, uint8_t column);
    uint8_t columns();
    uint8_t rows();

    // Adapter identification, AH=12h BL=10h and AX=1A00h (video_bios.cpp).
    void ega_information(Regs& regs);
    void display_combination(Regs& regs);

    uint16_t crtc_port();
    void out(uint16_t port, uint8_t value);
    void out_index(uint16_t port, uint8_t index, uint8_t value);
    uint8_t in(uint16_t port);

    Vga& vga_;
    Memory& memory_;
    Adapter adapter_;
};

} // namespace pc
