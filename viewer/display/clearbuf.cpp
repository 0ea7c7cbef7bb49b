// Clearing the four video planes.
#include "pc/pc.h"
#include "viewer/display/video.h"

namespace viewer {

void clear_video_planes(pc::Pc& pc) {
    pc.out8(0x3C4, 0x02);
    pc.out8(0x3C5, 0x0F); // map mask: all four planes
    // 65535 bytes, not 65536: the last byte of each plane stays as it was.
    pc.memory().fill(0xA0000, 0, 0xFFFF);
}

} // namespace viewer
