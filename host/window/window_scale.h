#pragma once

namespace host {

// How the window scales the PC's picture into its 4:3 area (the launcher's --scale).
enum class WindowScale {
    Nearest, // each output pixel the nearest picture pixel
    Sharp,   // an integer nearest-pixel prescale, then one smooth step to the area
};

} // namespace host
