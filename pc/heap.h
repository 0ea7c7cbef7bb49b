#pragma once

#include "pc/address.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace pc {

class Memory;
class FarHeap;

// A far-heap block. Freed when the handle goes away.
class FarBlock {
public:
    FarBlock() = default;
    FarBlock(FarBlock&& other) noexcept { *this = std::move(other); }
    FarBlock& operator=(FarBlock&& other) noexcept;
    FarBlock(const FarBlock&) = delete;
    FarBlock& operator=(const FarBlock&) = delete;
    ~FarBlock() { reset(); }

    explicit operator bool() const { return heap_ != nullptr; }
    FarPtr address() const { return {segment_, 0}; }
    uint32_t linear() const { return uint32_t(segment_) << 4; }
    uint32_t size() const { return size_; }
    // The block's bytes in conventional memory.
    std::span<uint8_t> bytes() const;
    void reset();

private:
    friend class FarHeap;
    FarBlock(FarHeap* heap, uint16_t segment, uint32_t size)
        : heap_(heap), segment_(segment), size_(size) {}

    FarHeap* heap_ = nullptr;
    uint16_t segment_ = 0;
    uint32_t size_ = 0;
};

// The far heap: the conventional memory above the program, handed out in paragraphs.
// Block bookkeeping lives outside the arena, so a program that writes past a block
// cannot corrupt it.
class FarHeap {
public:
    // The arena spans paragraphs [first_segment, end_segment).
    FarHeap(Memory& memory, uint16_t first_segment, uint16_t end_segment);

    // An empty handle when no free run of memory is large enough.
    FarBlock allocate(uint32_t size_bytes);
    // Bytes free in all, and in the largest free run.
    uint32_t free_bytes() const;
    uint32_t largest_free_bytes() const;

private:
    friend class FarBlock;
    void release(uint16_t segment);

    Memory& memory_;
    uint16_t first_;
    uint16_t end_;
    std::map<uint16_t, uint16_t> used_; // segment -> paragraphs
};

} // namespace pc
