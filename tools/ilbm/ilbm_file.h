#pragma once

// The chunks of an IFF ILBM or PBM file as the converters read them, and the plan of what its
// pixels mean (indexed, extra half-brite, HAM, deep, direct colour, chunky), with every limit
// checked before anything the size of the picture is allocated.
//
// Unlike the viewer's reader this one follows the IFF rules in full: a pad byte after every
// odd chunk, chunks in any order (also after the BODY), CAMG, DCOL and the text chunks kept.

#include "tools/ilbm/picture.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tools::ilbm {

enum class Form { ilbm, pbm };

// The BMHD chunk, in native byte order.
struct Bmhd {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t planes = 0;
    std::uint8_t masking = 0;
    std::uint8_t compression = 0;
    std::uint8_t pad = 0;
    std::uint16_t transparent_colour = 0;
    std::uint8_t x_aspect = 0;
    std::uint8_t y_aspect = 0;
    std::int16_t page_width = 0;
    std::int16_t page_height = 0;
};

// BMHD masking values.
inline constexpr std::uint8_t masking_none = 0;
inline constexpr std::uint8_t masking_plane = 1;       // a mask plane row after each row
inline constexpr std::uint8_t masking_transparent = 2; // transparent_colour is see-through
inline constexpr std::uint8_t masking_lasso = 3;       // a drawing hint; the data has no mask

// CAMG display mode bits the converters look at.
inline constexpr std::uint32_t camg_lace = 0x0004;
inline constexpr std::uint32_t camg_ehb = 0x0080;
inline constexpr std::uint32_t camg_ham = 0x0800;
inline constexpr std::uint32_t camg_hires = 0x8000;

struct IlbmFile {
    Form form = Form::ilbm;
    std::optional<Bmhd> bmhd;
    std::optional<std::vector<Rgb>> cmap;
    std::optional<std::uint32_t> camg;
    std::optional<std::array<std::uint8_t, 3>> dcol; // bits of red, green, blue
    std::vector<TextChunk> texts;
    std::optional<std::span<const std::uint8_t>> body; // cut at the end of the file
};

// Reads the chunks of `file`. False, with a message for the user, when it is not a FORM of
// type ILBM or PBM.
bool parse_ilbm(std::span<const std::uint8_t> file, IlbmFile& parsed, std::string& error);

// How the BODY codes a pixel.
enum class Layout {
    indexed, // 1 to 16 planes through the colour map
    ham6,    // 6 planes (5 with the sixth zero): hold-and-modify, 4-bit components
    ham8,    // 8 planes (7 with the eighth zero): hold-and-modify, 6-bit components
    deep,    // red, green, blue (and alpha) planes of `bits` each, least significant first
    chunky,  // PBM: one byte per pixel, rows padded to an even length
};

struct PicturePlan {
    Layout layout = Layout::indexed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned planes = 0;            // colour planes in the file
    bool mask_plane = false;        // a mask plane row follows the colour planes
    bool compressed = false;        // ByteRun1
    std::uint32_t row_bytes = 0;    // one plane row (or one chunky row)
    std::array<unsigned, 4> bits{}; // deep: red, green, blue, alpha
    std::vector<Rgb> palette;       // indexed: 2^planes entries; chunky: 256; HAM: 16 or 64
    int transparent_index = -1;     // masking 2 on an indexed picture, or -1
    PixelFormat format = PixelFormat::indexed;
    std::uint8_t x_aspect = 1;
    std::uint8_t y_aspect = 1;
};

// Decides from the chunks what the pixels mean and checks every limit of the header. Nothing
// here is sized by the picture's claimed dimensions beyond one row, so a damaged file costs
// no more than the rows it really holds. False, with a message for the user, when the picture
// cannot be converted.
bool plan_picture(const IlbmFile& parsed, PicturePlan& plan, std::string& error);

// The 16 colours a PC shows for colour numbers 0-15 when no colour map is loaded.
extern const std::array<Rgb, 16> pc_default_colours;

} // namespace tools::ilbm
