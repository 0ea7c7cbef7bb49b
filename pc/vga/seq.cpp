// Sequencer (3C4h index, 3C5h data): clocking, map mask, character maps, memory mode.
#include "pc/vga/vga.h"

namespace pc {

// The index chosen through 3C4h selects the register. Clocking and the character maps affect the
// picture, so those two cases call display_changed; an index above 4 is ignored.
void Vga::seq_write(uint8_t value) {
    auto& s = regs_.seq;
    switch (s.index) {
    case 0x00: s.reset = value & 0x03; break;
    case 0x01:
        s.clocking = vga::reg_from<vga::SeqClocking>(value);
        display_changed();
        break;
    case 0x02: s.map_mask = value & 0x0F; break;
    case 0x03:
        s.char_map = vga::reg_from<vga::SeqCharMap>(value & 0x3F);
        display_changed();
        break;
    case 0x04: s.memory_mode = vga::reg_from<vga::SeqMemoryMode>(value & 0x0E); break;
    default: break;
    }
}

// After a write, reset and map mask read back with their unused upper bits clear. An index above 4
// reads 0xFF.
uint8_t Vga::seq_read() const {
    const auto& s = regs_.seq;
    switch (s.index) {
    case 0x00: return s.reset;
    case 0x01: return vga::reg_byte(s.clocking);
    case 0x02: return s.map_mask;
    case 0x03: return vga::reg_byte(s.char_map);
    case 0x04: return vga::reg_byte(s.memory_mode);
    default: return 0xFF;
    }
}

} // namespace pc
