#pragma once

#include "kit/types.h"

#include <cstdint>

namespace pc {
class Pc;
}

namespace viewer {

// Visible and virtual geometry of the current graphics mode; written only by
// set_video_mode.
struct VideoState {
    uint16_t screen_height = 0; // visible scan lines
    uint16_t screen_width = 0;  // visible pixels
    int16_t virtual_height = 0; // rows of video memory that belong to the picture
    int16_t virtual_width = 0;  // pixels
    uint16_t bytes_per_row = 0; // bytes per plane for one virtual row: width / 8 rounded up
};

// The display adapter class the kit found at start-up (11 is a colour VGA).
using AdapterClass = kit::AdapterClass;

// What the display operations keep across calls, owned by the running program.
struct DisplayState {
    VideoState video;
    AdapterClass adapter = AdapterClass::None;
};

// Graphics modes by BIOS number; bit 7 (kKeepMemory) keeps video memory.
constexpr int16_t kMode320x200 = 13;
constexpr int16_t kMode640x200 = 14;
constexpr int16_t kMode640x350 = 16;
constexpr int16_t kMode640x480 = 18;
constexpr int16_t kKeepMemory = 0x80;

// Sets graphics mode `mode` (13, 14, 16 or 18, perhaps with bit 7) with a virtual screen
// of `width` pixels by `height` rows; on a colour VGA colour number n then shows DAC entry n.
void set_video_mode(pc::Pc& pc, DisplayState& state, int16_t mode, int16_t width, int16_t height);
// Back to 80x25 colour text mode 3, screen cleared.
void set_text_mode(pc::Pc& pc);
// Attribute-controller palette register `reg` (0-15) := `value`, through the BIOS.
void set_palette_register(pc::Pc& pc, int16_t reg, int16_t value);
// VGA DAC entry `index` := 6-bit red, green, blue.
void set_dac_color(pc::Pc& pc, int16_t index, int16_t red, int16_t green, int16_t blue);
// Shows the virtual screen from pixel column `x`, row `y` at the top-left corner. Waits
// for vertical retrace twice.
void set_display_start(pc::Pc& pc, const VideoState& video, int16_t x, int16_t y);
// Hardware line length and BIOS screen geometry for a virtual screen of `width` by `height`.
void set_logical_width(pc::Pc& pc, int16_t width, int16_t height);
// Colour VGA: the attribute controller in graphics mode with colour bits 5-4 from the colour
// select register, which becomes 0.
void set_attribute_graphics_mode(pc::Pc& pc);
// Colour VGA: colour number n shows DAC entry n (the mode above, and palette register n = n).
void set_identity_palette(pc::Pc& pc);
// Set/reset, enable set/reset and rotate/function 0: CPU writes reach the planes unchanged.
void reset_write_logic(pc::Pc& pc);
// Clears the first 65535 bytes of all four planes.
void clear_video_planes(pc::Pc& pc);

} // namespace viewer
