/*
 * Routes each access by address: RAM below kConventionalEnd, the attached video port below
 * kVideoWindowEnd, and nothing above, where reads give FFh and writes are dropped. Word and
 * doubleword accesses are built from read8 and write8, while the block functions take a direct
 * path when the whole range lies in one region and otherwise go byte by byte. The timer tick count
 * is copied from the clock into RAM only when a read touches it.
 */
#include "pc/memory.h"

#include "pc/clock.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace pc {

void VideoMemoryPort::cpu_write_block(uint32_t linear, std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        cpu_write(linear + uint32_t(i), bytes[i]);
}

Memory::Memory(const Clock& clock) : clock_(clock), ram_(kConventionalEnd, 0) {}

void Memory::sync_timer() {
    uint32_t ticks = clock_.ticks();
    std::memcpy(&ram_[bda::kTimerTicks], &ticks, 4);
}

uint8_t Memory::read8(uint32_t linear) {
    // Addresses wrap at the end of the address space. Each byte of a word is masked separately, so
    // a word at the last address takes its high byte from address 0.
    linear &= kAddressSpaceSize - 1;
    if (linear < kConventionalEnd) {
        // The count is refreshed on every such read, so a value the program stored here does not
        // survive.
        if (linear >= bda::kTimerTicks && linear < bda::kTimerTicks + 4)
            sync_timer();
        return ram_[linear];
    }
    if (linear < kVideoWindowEnd)
        return video_ ? video_->cpu_read(linear) : 0xFF;
    return 0xFF;
}

void Memory::write8(uint32_t linear, uint8_t value) {
    linear &= kAddressSpaceSize - 1;
    if (linear < kConventionalEnd)
        ram_[linear] = value;
    else if (linear < kVideoWindowEnd && video_)
        video_->cpu_write(linear, value);
}

uint16_t Memory::read16(uint32_t linear) {
    return uint16_t(read8(linear) | (read8(linear + 1) << 8));
}

void Memory::write16(uint32_t linear, uint16_t value) {
    write8(linear, uint8_t(value));
    write8(linear + 1, uint8_t(value >> 8));
}

uint32_t Memory::read32(uint32_t linear) {
    return read16(linear) | (uint32_t(read16(linear + 2)) << 16);
}

void Memory::write32(uint32_t linear, uint32_t value) {
    write16(linear, uint16_t(value));
    write16(linear + 2, uint16_t(value >> 16));
}

void Memory::copy_in(uint32_t linear, std::span<const uint8_t> bytes) {
    if (linear + bytes.size() <= kConventionalEnd) {
        std::memcpy(&ram_[linear], bytes.data(), bytes.size());
        return;
    }
    if (video_ && linear >= kVideoWindowStart && linear + bytes.size() <= kVideoWindowEnd) {
        video_->cpu_write_block(linear, bytes);
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        write8(linear + uint32_t(i), bytes[i]);
}

void Memory::copy_out(uint32_t linear, std::span<uint8_t> bytes) {
    // A range that overlaps the four tick bytes has to go through read8, or it would copy a stale
    // count.
    if (linear + bytes.size() <= kConventionalEnd &&
        !(linear < bda::kTimerTicks + 4 && linear + bytes.size() > bda::kTimerTicks)) {
        std::memcpy(bytes.data(), &ram_[linear], bytes.size());
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = read8(linear + uint32_t(i));
}

void Memory::fill(uint32_t linear, uint8_t value, uint32_t count) {
    if (linear + count <= kConventionalEnd) {
        std::memset(&ram_[linear], value, count);
        return;
    }
    if (video_ && linear >= kVideoWindowStart && linear + uint64_t(count) <= kVideoWindowEnd) {
        std::array<uint8_t, 4096> chunk;
        chunk.fill(value);
        // A count of 10000 goes out as blocks of 4096, 4096 and 1808 bytes.
        for (uint32_t done = 0; done < count; done += uint32_t(chunk.size())) {
            uint32_t n = std::min<uint32_t>(count - done, uint32_t(chunk.size()));
            video_->cpu_write_block(linear + done, {chunk.data(), n});
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        write8(linear + i, value);
}

std::span<uint8_t> Memory::conventional(uint32_t linear, uint32_t size) {
    assert(linear + size <= kConventionalEnd);
    // The span aliases ram_ itself, so reading the tick count through it does not refresh it.
    return {&ram_[linear], size};
}

} // namespace pc
