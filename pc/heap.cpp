/*
 * A first-fit allocator over a range of 16-byte paragraphs, with move-only handles that give their
 * block back when reset or destroyed. Only used blocks are recorded, sorted by segment; free runs
 * are the gaps between them, so neighbouring freed blocks merge by themselves. Handles point back
 * to the heap, which must therefore outlive them and stay at the same address.
 */
#include "pc/heap.h"

#include "pc/memory.h"

namespace pc {

FarBlock& FarBlock::operator=(FarBlock&& other) noexcept {
    if (this != &other) {
        reset();
        heap_ = other.heap_;
        segment_ = other.segment_;
        size_ = other.size_;
        // Clearing the source's heap pointer leaves one owner, so the block is released once.
        other.heap_ = nullptr;
    }
    return *this;
}

void FarBlock::reset() {
    if (heap_)
        heap_->release(segment_);
    heap_ = nullptr;
}

std::span<uint8_t> FarBlock::bytes() const {
    if (!heap_)
        return {};
    return heap_->memory_.conventional(linear(), size_);
}

FarHeap::FarHeap(Memory& memory, uint16_t first_segment, uint16_t end_segment)
    : memory_(memory), first_(first_segment), end_(end_segment) {}

FarBlock FarHeap::allocate(uint32_t size_bytes) {
    // Even an empty request takes one paragraph, which gives each live block its own segment as
    // map key.
    if (size_bytes == 0)
        size_bytes = 1;
    uint32_t paragraphs = (size_bytes + 15) / 16;
    uint32_t at = first_;
    for (auto [segment, length] : used_) {
        // With blocks at 1000h (2 paragraphs) and 1010h, a 100-byte request needs 7: the gap
        // before 1000h is 0, the next is 0Eh, so it lands at 1002h.
        if (segment - at >= paragraphs)
            break;
        at = segment + length;
    }
    if (at + paragraphs > end_)
        return {};
    used_.emplace(uint16_t(at), uint16_t(paragraphs));
    return FarBlock(this, uint16_t(at), size_bytes);
}

void FarHeap::release(uint16_t segment) {
    used_.erase(segment);
}

uint32_t FarHeap::free_bytes() const {
    uint32_t used = 0;
    for (auto [segment, length] : used_)
        used += length;
    return (uint32_t(end_ - first_) - used) * 16;
}

uint32_t FarHeap::largest_free_bytes() const {
    uint32_t best = 0;
    uint32_t at = first_;
    for (auto [segment, length] : used_) {
        best = std::max<uint32_t>(best, segment - at);
        at = segment + length;
    }
    // The run after the last block, or the whole arena when nothing is used, is not seen by the
    // loop.
    best = std::max<uint32_t>(best, end_ - at);
    return best * 16;
}

} // namespace pc
