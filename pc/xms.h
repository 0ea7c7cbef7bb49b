#pragma once

#include "pc/regs.h"
#include "pc/result.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace pc {

class Memory;

// Error codes of the XMS standard, returned in BL.
enum class XmsError : uint8_t {
    None = 0x00,
    NotImplemented = 0x80,
    OutOfMemory = 0xA0,
    OutOfHandles = 0xA1,
    InvalidHandle = 0xA2,
    InvalidSourceHandle = 0xA3,
    InvalidSourceOffset = 0xA4,
    InvalidDestHandle = 0xA5,
    InvalidDestOffset = 0xA6,
    InvalidLength = 0xA7,
};

// The extended memory move structure that DS:SI points at for function 0Bh.
// A handle of 0 means the offset is a real-mode segment:offset (offset in the low word).
struct XmsMove {
    uint32_t length = 0;
    uint16_t source_handle = 0;
    uint32_t source_offset = 0;
    uint16_t dest_handle = 0;
    uint32_t dest_offset = 0;
};

// An XMS driver with functions 08h (query free), 09h (allocate), 0Ah (free) and 0Bh (move).
class Xms {
public:
    static constexpr uint32_t kMaxReportableKb = 65535;
    static constexpr int kHandles = 32;

    Xms(Memory& memory, uint32_t capacity_kb);

    // The driver's entry point: AH holds the function, results as the standard gives them
    // (AX = 1 for success, BL the error code otherwise).
    void call(Regs& regs);

    struct FreeKb {
        uint16_t largest;
        uint16_t total;
    };
    FreeKb query_free() const;
    // The new block's handle.
    Result<uint16_t, XmsError> allocate(uint16_t size_kb);
    Result<void, XmsError> free(uint16_t handle);
    Result<void, XmsError> move(const XmsMove& move);

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    struct Block {
        uint32_t size_kb;
        std::unique_ptr<uint8_t, FreeDeleter> bytes; // calloc'd, so untouched pages cost nothing
    };

    uint32_t used_kb() const;

    Memory& memory_;
    uint32_t capacity_kb_;
    std::map<uint16_t, Block> blocks_;
};

} // namespace pc
