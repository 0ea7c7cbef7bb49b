/*
 * Serves extended memory requests from blocks held in host memory, apart from the machine's own
 * address space. call takes the function from AH, runs the matching method and turns its result
 * into AX and BL. The handle map owns each block's bytes, so erasing an entry releases them, and
 * the space in use is summed from that map when needed.
 */
#include "pc/xms.h"

#include "pc/memory.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace pc {

Xms::Xms(Memory& memory, uint32_t capacity_kb) : memory_(memory), capacity_kb_(capacity_kb) {}

uint32_t Xms::used_kb() const {
    uint32_t used = 0;
    for (const auto& [handle, block] : blocks_)
        used += block.size_kb;
    return used;
}

Xms::FreeKb Xms::query_free() const {
    // The address space of extended memory is ours alone, so it never fragments: the
    // largest block is all that is free.
    uint32_t free_kb = std::min(capacity_kb_ - used_kb(), kMaxReportableKb);
    // The cap makes the casts lossless: 69900 KB free is reported as 65535, where a bare cast
    // would give 4364.
    return {uint16_t(free_kb), uint16_t(free_kb)};
}

Result<uint16_t, XmsError> Xms::allocate(uint16_t size_kb) {
    if (blocks_.size() >= size_t(kHandles))
        return XmsError::OutOfHandles;
    // Refusing anything above the remainder keeps used_kb() within capacity_kb_, so this
    // subtraction cannot wrap.
    if (size_kb > capacity_kb_ - used_kb())
        return XmsError::OutOfMemory;
    // A block of 0 KB still gets a real buffer, so a null pointer here means only that the host
    // ran out; its recorded size stays 0.
    uint8_t* bytes = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size_kb, 1) * 1024, 1));
    if (!bytes)
        return XmsError::OutOfMemory;
    // Takes the lowest unused handle, starting at 1 because 0 stands for real-mode memory in a
    // move.
    uint16_t handle = 1;
    while (blocks_.count(handle))
        ++handle;
    blocks_.emplace(handle, Block{size_kb, std::unique_ptr<uint8_t, FreeDeleter>(bytes)});
    return handle;
}

Result<void, XmsError> Xms::free(uint16_t handle) {
    return blocks_.erase(handle) ? XmsError::None : XmsError::InvalidHandle;
}

Result<void, XmsError> Xms::move(const XmsMove& m) {
    if (m.length % 2 != 0)
        return XmsError::InvalidLength;

    auto block_span = [&](uint16_t handle, uint32_t offset, XmsError bad_handle,
                          XmsError bad_offset, XmsError& error) -> std::span<uint8_t> {
        auto it = blocks_.find(handle);
        if (it == blocks_.end()) {
            error = bad_handle;
            return {};
        }
        uint64_t size = uint64_t(it->second.size_kb) * 1024;
        if (offset > size) {
            error = bad_offset;
            return {};
        }
        // The sum needs 64 bits: offset 0x400 plus length 0xFFFFFE00 would wrap to 0x200 and pass.
        if (offset + uint64_t(m.length) > size) {
            error = XmsError::InvalidLength;
            return {};
        }
        error = XmsError::None;
        return {it->second.bytes.get() + offset, m.length};
    };
    auto real_address = [](uint32_t seg_off) {
        // Segment 0x1234 with offset 0x0010 gives 0x12340 + 0x10 = 0x12350.
        return ((seg_off >> 16) << 4) + (seg_off & 0xFFFF);
    };

    XmsError error = XmsError::None;
    std::span<uint8_t> src, dst;
    if (m.source_handle != 0) {
        src = block_span(m.source_handle, m.source_offset, XmsError::InvalidSourceHandle,
                         XmsError::InvalidSourceOffset, error);
        if (error != XmsError::None)
            return error;
    }
    if (m.dest_handle != 0) {
        dst = block_span(m.dest_handle, m.dest_offset, XmsError::InvalidDestHandle,
                         XmsError::InvalidDestOffset, error);
        if (error != XmsError::None)
            return error;
    }
    if (m.source_handle != 0 && m.dest_handle != 0) {
        // Both handles may name the same block with overlapping ranges, which memcpy does not
        // allow.
        std::memmove(dst.data(), src.data(), m.length);
    } else if (m.source_handle != 0) {
        memory_.copy_in(real_address(m.dest_offset), src);
    } else if (m.dest_handle != 0) {
        memory_.copy_out(real_address(m.source_offset), dst);
    } else {
        // The whole source is read before anything is written, so overlapping real-mode ranges
        // copy correctly.
        std::vector<uint8_t> bounce(m.length);
        memory_.copy_out(real_address(m.source_offset), bounce);
        memory_.copy_in(real_address(m.dest_offset), bounce);
    }
    return XmsError::None;
}

void Xms::call(Regs& regs) {
    auto done = [&](XmsError e) {
        // BL is left as it was on success.
        regs.ax = e == XmsError::None ? 1 : 0;
        if (e != XmsError::None)
            regs.set_bl(uint8_t(e));
    };
    switch (regs.ah()) {
    case 0x08: {
        FreeKb f = query_free();
        regs.ax = f.largest;
        regs.dx = f.total;
        regs.set_bl(f.total == 0 ? uint8_t(XmsError::OutOfMemory) : 0);
        break;
    }
    case 0x09: {
        auto handle = allocate(regs.dx);
        if (handle)
            regs.dx = *handle;
        done(handle.error());
        break;
    }
    case 0x0A: done(free(regs.dx).error()); break;
    case 0x0B: {
        // The fields are read at their packed offsets, 16 bytes in all, since XmsMove itself may
        // have padding after its handles.
        uint32_t at = (uint32_t(regs.ds) << 4) + regs.si;
        XmsMove m;
        m.length = memory_.read32(at);
        m.source_handle = memory_.read16(at + 4);
        m.source_offset = memory_.read32(at + 6);
        m.dest_handle = memory_.read16(at + 10);
        m.dest_offset = memory_.read32(at + 12);
        done(move(m).error());
        break;
    }
    default: done(XmsError::NotImplemented); break;
    }
}

} // namespace pc
