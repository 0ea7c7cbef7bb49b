// DAC (VGA only): pel mask 3C6h, read index 3C7h, write index 3C8h, data 3C9h; three
// 6-bit intensities per entry, the index moving on after each blue.
#include "pc/vga/vga.h"

namespace pc {

void Vga::dac_port_out(uint16_t port, uint8_t value) {
    if (!is_vga())
        return;
    auto& d = regs_.dac;
    switch (port) {
    case 0x3C6:
        d.pel_mask = value;
        display_changed();
        break;
    case 0x3C7:
        d.read_index = value;
        d.component = 0;
        d.reading = true;
        break;
    case 0x3C8:
        d.write_index = value;
        d.component = 0;
        d.reading = false;
        break;
    case 0x3C9:
        d.pending[d.component] = value & 0x3F;
        if (++d.component == 3) {
            d.colours[d.write_index] = {d.pending[0], d.pending[1], d.pending[2]};
            ++d.write_index;
            d.component = 0;
            display_changed();
        }
        break;
    default: break;
    }
}

uint8_t Vga::dac_port_in(uint16_t port) {
    if (!is_vga())
        return 0xFF;
    auto& d = regs_.dac;
    switch (port) {
    case 0x3C6: return d.pel_mask;
    case 0x3C7: return d.reading ? 0x03 : 0x00;
    case 0x3C8: return d.write_index;
    case 0x3C9: {
        const auto& c = d.colours[d.read_index];
        uint8_t v = d.component == 0 ? c.r : d.component == 1 ? c.g : c.b;
        if (++d.component == 3) {
            ++d.read_index;
            d.component = 0;
        }
        return v;
    }
    default: return 0xFF;
    }
}

} // namespace pc
