// The CPU's view of the planes: memory map, odd/even and chain-4 addressing, the
// latches, read modes 0 and 1, write modes 0-3 with rotate, set/reset, function and
// bit mask.
#include "pc/vga/vga.h"

#include <array>
#include <cstring>

namespace pc {

namespace {

// Four plane bits to four bytes of FFh or 00h, plane 0 in the low byte.
constexpr std::array<uint32_t, 16> kPlaneBytes = [] {
    std::array<uint32_t, 16> t{};
    for (uint32_t i = 0; i < 16; ++i)
        for (int p = 0; p < 4; ++p)
            if (i & (1u << p))
                t[i] |= 0xFFu << (8 * p);
    return t;
}();

constexpr uint8_t rotate_right(uint8_t v, unsigned count) {
    count &= 7;
    return count == 0 ? v : uint8_t((v >> count) | (v << (8 - count)));
}

uint32_t apply_function(uint32_t data, uint32_t latch, unsigned function) {
    switch (function) {
    case 1: return data & latch;
    case 2: return data | latch;
    case 3: return data ^ latch;
    default: return data;
    }
}

} // namespace

bool Vga::window_offset(uint32_t linear, uint32_t& offset) const {
    static constexpr std::array<uint32_t, 4> kBase{0xA0000, 0xA0000, 0xB0000, 0xB8000};
    static constexpr std::array<uint32_t, 4> kSize{0x20000, 0x10000, 0x8000, 0x8000};
    unsigned map = regs_.gfx.misc.memory_map;
    if (linear < kBase[map] || linear - kBase[map] >= kSize[map])
        return false;
    offset = linear - kBase[map];
    return true;
}

uint8_t Vga::cpu_read(uint32_t linear) {
    uint32_t offset = 0;
    if (!window_offset(linear, offset))
        return 0xFF;
    const auto& g = regs_.gfx;
    uint32_t address = offset & (kPlaneSize - 1);
    int read_plane = g.read_map;
    if (regs_.seq.memory_mode.chain4) {
        read_plane = int(offset & 3);
        address &= ~3u;
    } else if (g.mode.odd_even) {
        read_plane = int((g.read_map & 2) | (offset & 1));
        address &= ~1u;
    }
    latch_ = uint32_t(planes_[0][address]) | uint32_t(planes_[1][address]) << 8 |
             uint32_t(planes_[2][address]) << 16 | uint32_t(planes_[3][address]) << 24;
    if (g.mode.read_mode == 0)
        return uint8_t(latch_ >> (8 * read_plane));
    // Read mode 1: a bit is set where the pixel's colour equals the compare colour in
    // the planes that count.
    uint32_t differ = (latch_ ^ kPlaneBytes[g.colour_compare]) & kPlaneBytes[g.colour_dont_care];
    return uint8_t(~(differ | differ >> 8 | differ >> 16 | differ >> 24));
}

void Vga::cpu_write(uint32_t linear, uint8_t value) {
    uint32_t offset = 0;
    if (!window_offset(linear, offset))
        return;
    const auto& g = regs_.gfx;
    const auto& s = regs_.seq;
    uint32_t address = offset & (kPlaneSize - 1);
    unsigned planes = s.map_mask;
    if (s.memory_mode.chain4) {
        planes &= 1u << (offset & 3);
        address &= ~3u;
    } else if (!s.memory_mode.sequential) {
        planes &= (offset & 1) ? 0x0Au : 0x05u;
        address &= ~1u;
    }
    if (planes == 0)
        return;

    uint32_t mask = g.bit_mask * 0x01010101u;
    uint32_t data = 0;
    switch (g.mode.write_mode) {
    case 0: {
        uint32_t rotated = rotate_right(value, g.rotate.count) * 0x01010101u;
        uint32_t forced = kPlaneBytes[g.enable_set_reset];
        data = (rotated & ~forced) | (kPlaneBytes[g.set_reset] & forced);
        data = apply_function(data, latch_, g.rotate.function);
        break;
    }
    case 1:
        data = latch_;
        mask = 0xFFFFFFFFu;
        break;
    case 2: data = apply_function(kPlaneBytes[value & 0x0F], latch_, g.rotate.function); break;
    default:
        // Write mode 3 (VGA): the rotated byte ANDed with the bit mask selects the
        // set/reset colour.
        mask &= rotate_right(value, g.rotate.count) * 0x01010101u;
        data = apply_function(kPlaneBytes[g.set_reset], latch_, g.rotate.function);
        break;
    }
    data = (data & mask) | (latch_ & ~mask);

    for (int p = 0; p < 4; ++p) {
        if (!(planes & (1u << p)))
            continue;
        uint8_t byte = uint8_t(data >> (8 * p));
        uint8_t& cell = planes_[p][address];
        if (cell == byte)
            continue;
        cell = byte;
        if (shows(address, p))
            ++generation_;
    }
}

void Vga::cpu_write_block(uint32_t linear, std::span<const uint8_t> bytes) {
    uint32_t first = 0, last = 0;
    const auto& g = regs_.gfx;
    const auto& s = regs_.seq;
    unsigned planes = s.map_mask & 0x0F;
    // Plain sequential writes of whole bytes (what a block move or a fill does in the
    // 16-colour modes) put the bytes into each enabled plane unchanged.
    bool plain = !bytes.empty() && window_offset(linear, first) &&
                 window_offset(linear + uint32_t(bytes.size()) - 1, last) &&
                 (first & ~(kPlaneSize - 1)) == (last & ~(kPlaneSize - 1)) &&
                 !s.memory_mode.chain4 && s.memory_mode.sequential && g.mode.write_mode == 0 &&
                 g.rotate.count == 0 && g.rotate.function == 0 &&
                 (g.enable_set_reset & planes) == 0 && g.bit_mask == 0xFF;
    if (!plain) {
        VideoMemoryPort::cpu_write_block(linear, bytes);
        return;
    }
    uint32_t address = first & (kPlaneSize - 1);
    for (int p = 0; p < 4; ++p) {
        if (!(planes & (1u << p)))
            continue;
        uint8_t* cells = &planes_[p][address];
        if (std::memcmp(cells, bytes.data(), bytes.size()) == 0)
            continue;
        std::memcpy(cells, bytes.data(), bytes.size());
        if (shows_range(address, uint32_t(bytes.size()), p))
            ++generation_;
    }
}

} // namespace pc
