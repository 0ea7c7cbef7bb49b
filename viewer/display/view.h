#pragma once

#include "viewer/display/video.h"

#include <cstdint>
#include <string_view>

namespace kit {
class Kit;
}

namespace viewer {

// What the picture viewer keeps between pictures: the mode chosen for the last one.
struct PictureState {
    int16_t picture_mode = 0;
};

// Everything show_picture works with, owned by the running program.
struct PictureContext {
    pc::Pc& pc;
    kit::Kit& kit;
    DisplayState& display;
    PictureState& picture;
};

// Shows the IFF ILBM picture at the DOS path `path` full-screen and runs its key loop.
// Returns in text mode 3 (screen cleared) after a picture, or in the caller's text mode
// when the file was refused; the caller repaints its screen.
void show_picture(PictureContext& c, std::string_view path);

// Picks the mode for a picture of `width` by `height`, sets it and the virtual screen.
int16_t choose_picture_mode(PictureContext& c, uint16_t width, uint16_t height);

// The speaker at `frequency_hz` for 20 milliseconds.
void beep_tone(pc::Pc& pc, uint16_t frequency_hz);

// Help over a displayed picture; the picture is put back afterwards.
void picture_help(PictureContext& c);

} // namespace viewer
