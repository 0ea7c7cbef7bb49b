#pragma once

#include "pc/adapter.h"
#include "pc/regs.h"

#include <cstdint>

namespace pc {

class Memory;
class Vga;

// The video BIOS: interrupt 10h over the card, with its variables in the BIOS data area.
class VideoBios {
public:
    VideoBios(Vga& vga, Memory& memory, Adapter adapter);

    // What the BIOS does at switch-on: BIOS data area set up, text mode 3.
    void power_on();
    void int10(Regs& regs);

private:
    void set_mode(uint8_t mode);
    void set_cursor_shape(uint8_t start, uint8_t end);
    void set_cursor_position(uint8_t page, uint8_t row, uint8_t column);
    void scroll(Regs& regs, bool up);
    void write_cell(uint8_t row, uint8_t column, uint8_t ch, uint8_t attr);
    void write_char_only(uint8_t row, uint8_t column, uint8_t ch);
    void teletype(uint8_t ch);
    uint32_t cell_address(uint8_t row, uint8_t column) const;

    Vga& vga_;
    Memory& memory_;
    Adapter adapter_;
};

} // namespace pc
