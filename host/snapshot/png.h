#pragma once

#include "pc/display.h"

#include <string>

namespace host {

// Writes `frame` as an 8-bit RGB PNG at its own resolution, colours exactly as rendered.
// On failure returns false with the reason in `error` (the file may be left incomplete).
bool write_png(const pc::PixelFrame& frame, const std::string& path, std::string& error);

} // namespace host
