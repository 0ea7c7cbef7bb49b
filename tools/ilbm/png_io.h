#pragma once

// Indexed PNG files through libpng.

#include "tools/ilbm/picture.h"

#include <cstdio>
#include <string>

namespace tools::ilbm {

// Reads an indexed (palette) PNG. Other colour types are refused with a message that says how
// to make an indexed one.
bool read_png(std::FILE* file, IndexedPicture& picture, std::string& error);

// Writes an indexed PNG at the smallest bit depth (1, 2, 4 or 8) that holds the palette.
bool write_png(std::FILE* file, const IndexedPicture& picture, std::string& error);

} // namespace tools::ilbm
