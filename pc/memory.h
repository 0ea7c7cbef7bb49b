#pragma once

#include "pc/address.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pc {

class Clock;

// What sits behind A000:0000-B000:FFFF: the video card's CPU interface.
class VideoMemoryPort {
public:
    virtual ~VideoMemoryPort() = default;
    // Pre: kVideoWindowStart <= linear < kVideoWindowEnd.
    virtual uint8_t cpu_read(uint32_t linear) = 0;
    virtual void cpu_write(uint32_t linear, uint8_t value) = 0;
    // Writes `bytes` from `linear` on, as that many cpu_write calls in turn would; a card
    // may take a faster road to the same planes. Pre: the range lies in the window.
    virtual void cpu_write_block(uint32_t linear, std::span<const uint8_t> bytes);
};

// The real-mode address space. Conventional memory and the BIOS data area are plain
// bytes; the video window goes through the card; the rest reads as FFh.
class Memory {
public:
    explicit Memory(const Clock& clock);

    void attach_video(VideoMemoryPort* video) { video_ = video; }

    uint8_t read8(uint32_t linear);
    void write8(uint32_t linear, uint8_t value);
    uint16_t read16(uint32_t linear);
    void write16(uint32_t linear, uint16_t value);
    uint32_t read32(uint32_t linear);
    void write32(uint32_t linear, uint32_t value);

    uint8_t read8(FarPtr p) { return read8(p.linear()); }
    void write8(FarPtr p, uint8_t v) { write8(p.linear(), v); }

    // Copies between host bytes and the address space, through the card where the range
    // covers the video window.
    void copy_in(uint32_t linear, std::span<const uint8_t> bytes);
    void copy_out(uint32_t linear, std::span<uint8_t> bytes);
    void fill(uint32_t linear, uint8_t value, uint32_t count);

    // Direct access to conventional memory, for the buffers programs keep in far memory.
    // Pre: linear + size <= kConventionalEnd.
    std::span<uint8_t> conventional(uint32_t linear, uint32_t size);

private:
    void sync_timer();

    const Clock& clock_;
    VideoMemoryPort* video_ = nullptr;
    std::vector<uint8_t> ram_; // 0 .. kConventionalEnd
};

} // namespace pc
