// Clearing the four video planes.
#include "pc/pc.h"
#include "pc/vga/registers.h"
#include "viewer/display/video.h"

namespace viewer {

void clear_video_planes(pc::Pc& pc) {
    pc.out8(pc::vga::port::kSeqIndex, pc::vga::seq::kMapMask);
    pc.out8(pc::vga::port::kSeqData, 0x0F); // all four planes
    // 65535 bytes, not 65536: the last byte of each plane stays as it was.
    pc.memory().fill(0xA0000, 0, 0xFFFF);
}

} // namespace viewer
