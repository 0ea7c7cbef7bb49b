#pragma once

#include "pc/heap.h"

#include <cstdint>

namespace kit {

// A copy of the whole text screen in far memory: rows x columns 16-bit cells and one byte
// holding the row count. Empty when the far heap had no room for it.
class SavedScreen {
public:
    SavedScreen() = default;
    explicit operator bool() const { return bool(block_); }
    // Where the copy lies in the PC's conventional memory.
    const pc::FarBlock& block() const { return block_; }

private:
    friend class Kit;
    explicit SavedScreen(pc::FarBlock block) : block_(std::move(block)) {}
    pc::FarBlock block_;
};

} // namespace kit
