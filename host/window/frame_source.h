#pragma once

#include "pc/display.h"

namespace pc {
class Vga;
}

namespace host {

// What the card shows now, as RGBA at the mode's own resolution.
void display_frame(pc::Vga& vga, pc::PixelFrame& frame);

} // namespace host
