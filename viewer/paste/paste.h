#pragma once

// Paste Image: up to four IFF ILBM pictures composed into one new 16-colour picture.
//
//   paste.h     PasteSettings, the resolution table, the form's values, paste_compose
//   compose.cpp the compositor
//   values.cpp  the resolution table, decimal texts, the checks of the form's values
//   files.cpp   opening and checking the sources, writing the destination safely
//
// Output rows: source k's rows, reduced by `scale`, are placed with their left edge at
// column x_pos[k]; output row r takes row y_pos[k] + r of source k while that source has
// such a row. Sources are drawn in order, each covering the ones before inside its own
// rectangle; uncovered pixels are 0; whatever passes the picture's edges is clipped;
// pixel values keep their low 4 bits.

#include "io/stream.h"
#include "viewer/image/ilbm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace viewer {

inline constexpr int kPasteSources = 4;
// The widest source a pixel row holds.
inline constexpr std::uint16_t kPasteMaxSourceWidth = 2400;

struct Resolution {
    const char* text;
    std::uint16_t width;
    std::uint16_t height;
};

// The target resolutions, in the order of the pick list.
inline constexpr std::array<Resolution, 7> kResolutions{{
    {"320 x 200", 320, 200},
    {"320 x 256", 320, 256},
    {"640 x 200", 640, 200},
    {"640 x 256", 640, 256},
    {"640 x 350", 640, 350},
    {"640 x 480", 640, 480},
    {"640 x 512", 640, 512},
}};

// The row of the table whose text is exactly `text` (case and blanks count).
std::optional<Resolution> find_resolution(std::string_view text);

// A form number's value: leading blanks skipped, an optional sign, the digits up to the
// first non-digit; no digits give 0. Kept to 16 bits as the form's fields are.
std::int16_t decimal_value(std::string_view text);

// What paste_image_action hands the compositor. The size stays from one paste to the next
// while the resolution text matches nothing.
struct PasteSettings {
    std::uint16_t target_width = 0;
    std::uint16_t target_height = 0;
    std::int16_t scale = 0;
    std::array<std::int16_t, kPasteSources> x_pos{};
    std::array<std::int16_t, kPasteSources> y_pos{};
    std::uint16_t source_count = 0;
    std::array<io::InputStream*, kPasteSources> sources{};
    io::OutputStream* destination = nullptr;
};

// The texts of the paste form's fields, kept for the whole run.
struct PasteFields {
    std::array<std::string, kPasteSources> names;
    std::array<std::string, kPasteSources> x;
    std::array<std::string, kPasteSources> y;
    std::string destination;
    std::string scale;
    std::string resolution;
};

// The text without the blanks around it.
std::string trimmed(std::string_view text);

// Fills `settings` from the form (all but the streams). A message for the user when the
// values cannot make a picture: no source name, a gap between the names, a scale below 1, no
// resolution chosen yet, no destination. Names count as empty when they are all blanks.
std::optional<std::string> settings_from_fields(const PasteFields& fields, PasteSettings& settings);

// Bytes of working storage paste_compose needs for a target this wide.
std::size_t paste_work_bytes(std::uint16_t target_width);

// Reads every source's header and writes the composed picture to `destination`, all rows,
// then patches its sizes. `work` holds at least paste_work_bytes(target_width) bytes.
// Pre: 1 to 4 sources that are IFF ILBM pictures standing at their start, scale 1 or more.
// 0 when the picture was written; -1 when a write or seek of the destination failed (or the
// pre-conditions do not hold: then nothing is written).
std::int16_t paste_compose(const PasteSettings& settings, std::span<std::uint8_t> work);

} // namespace viewer
