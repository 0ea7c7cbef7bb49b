#pragma once

// PNG files through libpng: any PNG in (palette pictures stay indexed, others become 8-bit RGB
// or RGBA), indexed, RGB or RGBA out, with the picture's texts and pixel aspect.

#include "tools/ilbm/picture.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tools::ilbm {

// An ILBM is at most this many pixels each way; a PNG that claims more is refused at once.
inline constexpr std::uint32_t max_picture_side = 0xFFFF;

// Reads a PNG held in memory. The header is checked before any pixel memory is taken, and rows
// are taken as they arrive, so a file claiming more than it holds costs little. False, with a
// message for the user, on any damage, or when the picture has more than `max_pixels` pixels.
bool read_png(std::span<const std::uint8_t> file, Picture& picture, std::string& error,
              std::uint64_t max_pixels = std::uint64_t{max_picture_side} * max_picture_side);
// Reads the whole of `file` and then as above.
bool read_png(std::FILE* file, Picture& picture, std::string& error);
// An indexed PNG only; others are refused.
bool read_png(std::FILE* file, IndexedPicture& picture, std::string& error);

// Produces the next row of a picture being written: width * channels bytes into `row`.
using RowSource = std::function<bool(std::uint8_t* row, std::string& error)>;

// Writes a PNG into `out` whose size, format, palette, opacities, texts and aspect are those of
// `layout` (its pixels are not used) and whose rows come from `rows`, top to bottom. Indexed
// pictures take the smallest bit depth that holds the palette.
bool encode_png(const Picture& layout, const RowSource& rows, std::vector<std::uint8_t>& out,
                std::string& error);
// Writes a whole picture to a file.
bool write_png(std::FILE* file, const Picture& picture, std::string& error);
bool write_png(std::FILE* file, const IndexedPicture& picture, std::string& error);

} // namespace tools::ilbm
