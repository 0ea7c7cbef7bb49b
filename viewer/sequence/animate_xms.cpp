/*
 * Calls the XMS driver by filling a register set, with the function number in AH, and reading the
 * outcome back from AX and DX. Without a driver the calls fail quietly: 0 KB free, no handle, or
 * false.
 */
#include "viewer/sequence/animate_xms.h"

#include "pc/pc.h"
#include "pc/xms.h"

namespace viewer {

namespace {

constexpr uint32_t kMoveStructureBytes = 16;

} // namespace

XmsCaller::XmsCaller(pc::Pc& pc) : pc_(pc), move_block_(pc.heap().allocate(kMoveStructureBytes)) {}

uint16_t XmsCaller::largest_free_kb() {
    pc::Regs r;
    r.ax = 0x0800;
    if (pc::Xms* xms = pc_.xms())
        xms->call(r);
    else
        r.ax = 0;
    return r.ax;
}

std::optional<uint16_t> XmsCaller::allocate(uint16_t size_kb) {
    pc::Regs r;
    r.ax = 0x0900;
    r.dx = size_kb;
    pc::Xms* xms = pc_.xms();
    if (!xms)
        return std::nullopt;
    xms->call(r);
    // AX = 1 means success; only then does DX hold the new block's handle.
    if (r.ax != 1)
        return std::nullopt;
    return r.dx;
}

void XmsCaller::free(uint16_t handle) {
    pc::Regs r;
    r.ax = 0x0A00;
    r.dx = handle;
    if (pc::Xms* xms = pc_.xms())
        xms->call(r);
}

bool XmsCaller::move(uint32_t length, uint16_t source_handle, uint32_t source_offset,
                     uint16_t dest_handle, uint32_t dest_offset) {
    pc::Xms* xms = pc_.xms();
    // The constructor's allocation may have failed, so the block is tested before its address is
    // used.
    if (!xms || !move_block_)
        return false;
    // Length, source handle and offset, destination handle and offset, little-endian.
    pc::Memory& m = pc_.memory();
    uint32_t at = move_block_.linear();
    m.write32(at, length);
    m.write16(at + 4, source_handle);
    m.write32(at + 6, source_offset);
    m.write16(at + 10, dest_handle);
    // The last field fills bytes 12 to 15, the end of the 16 allocated.
    m.write32(at + 12, dest_offset);
    pc::Regs r;
    r.ax = 0x0B00;
    r.ds = move_block_.address().segment;
    r.si = move_block_.address().offset;
    xms->call(r);
    return r.ax == 1;
}

} // namespace viewer
