#pragma once

#include "pc/heap.h"

#include <cstdint>
#include <optional>

namespace pc {
class Pc;
}

namespace viewer {

// The four XMS functions the loader and the player use, called through the driver's entry
// point in registers. The 16-byte move structure lives in conventional memory, where DS:SI
// points at it for function 0Bh.
class XmsCaller {
public:
    // Takes the move structure's 16 bytes from the far heap; check with operator bool.
    explicit XmsCaller(pc::Pc& pc);
    explicit operator bool() const { return bool(move_block_); }

    // 08h: the largest free block in KB, unsigned.
    uint16_t largest_free_kb();
    // 09h: a new block of `size_kb` KB, or nothing.
    std::optional<uint16_t> allocate(uint16_t size_kb);
    // 0Ah.
    void free(uint16_t handle);
    // 0Bh: `length` bytes. Handle 0 means a real-mode address, segment in the high word.
    bool move(uint32_t length, uint16_t source_handle, uint32_t source_offset, uint16_t dest_handle,
              uint32_t dest_offset);

private:
    pc::Pc& pc_;
    pc::FarBlock move_block_;
};

// A real-mode segment:offset as an XMS move gives it for handle 0.
constexpr uint32_t real_mode_address(uint16_t segment, uint16_t offset) {
    return uint32_t(segment) << 16 | offset;
}

// An XMS block that is freed when the handle goes away.
class XmsBlock {
public:
    XmsBlock(XmsCaller& xms, uint16_t handle) : xms_(&xms), handle_(handle) {}
    XmsBlock(const XmsBlock&) = delete;
    XmsBlock& operator=(const XmsBlock&) = delete;
    ~XmsBlock() { xms_->free(handle_); }
    uint16_t handle() const { return handle_; }

private:
    XmsCaller* xms_;
    uint16_t handle_;
};

} // namespace viewer
