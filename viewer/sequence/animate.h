#pragma once

// Show Sequence: the frames of a sequence decoded into one XMS block, then played by
// copying each frame's planes into a hidden video page and flipping pages.
//
//     SequenceContext c{pc, kit, display, values, [&] { add_shadow(viewer); }};
//     show_sequence(c);

#include "viewer/display/video.h"
#include "viewer/image/ilbm.h"
#include "viewer/sequence/animate_xms.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {
class Kit;
}

namespace viewer {

// Set from the first picture of each load and kept until the next one; playback reads them.
struct SequenceValues {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t colours = 0;      // 2 to the power of the first picture's planes
    int16_t sequence_mode = 0; // 0Dh for 320 pixels, 10h for 640
    uint32_t frame_size = 0;   // bytes of one stored frame: four planes
};

// Everything the loader and the player work with, owned by the running program.
struct SequenceContext {
    pc::Pc& pc;
    kit::Kit& kit;
    DisplayState& display;
    SequenceValues& values;
    // Gives the active window its shadow (the viewer's own look).
    std::function<void()> add_shadow;
};

// Bytes of one plane image of a frame: plane rows of whole 16-bit words.
constexpr uint32_t plane_size(uint16_t width, uint16_t height) {
    return image::plane_row_bytes(width) * uint32_t(height);
}

// The frames' offsets in the sequence block, one 32-bit word each, in far memory.
class FrameTable {
public:
    FrameTable() = default;
    explicit FrameTable(pc::FarBlock block) : block_(std::move(block)) {}
    explicit operator bool() const { return bool(block_); }
    uint32_t offset(uint16_t frame) const;
    void set_offset(uint16_t frame, uint32_t offset);
    void reset() { block_.reset(); }

private:
    pc::FarBlock block_;
};

// The Show Sequence command: chooser, picture listing, loading, playback, freeing.
void show_sequence(SequenceContext& c);

// Asks how many of `offered` frames to show; nothing when the user leaves with Esc.
using AskDisplayCount = std::function<std::optional<uint16_t>(uint16_t offered)>;

// Steps after the listing: the loading window, the question, decoding `names` (sorted, the
// pictures in `image_path`) into XMS, playback. Frees everything it took on every way out.
void load_sequence(SequenceContext& c, std::string_view image_path,
                   std::span<const std::string> names, const AskDisplayCount& ask);

// The question window with its one-field form "Display how many?".
std::optional<uint16_t> ask_display_count(SequenceContext& c, uint16_t offered);

// The validation of the "Display how many?" field: 0 when the number in `text` is from 1
// to `offered`, else 1 (the cursor goes to the field's first position).
int16_t check_display_count(std::string_view text, uint16_t offered);

// Plays `frames` frames (at least 1) of the sequence block `handle` in the sequence mode
// with the colours of `first_colours`; returns in text mode with the screen as it was.
void play_sequence(SequenceContext& c, XmsCaller& xms, uint16_t frames, uint16_t handle,
                   const FrameTable& table, const image::ColourMap& first_colours);

// F1 during playback: text mode, the help window, then the sequence mode again.
void playback_help(SequenceContext& c);

} // namespace viewer
