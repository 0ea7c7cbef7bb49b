#pragma once

#include "host/terminal/key_decoder.h"
#include "host/terminal/painter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::terminal {

// The query sent at start: a kitty graphics query, the cell size in pixels, the
// terminal's own word on true colour (XTGETTCAP of "RGB"), then the device attributes,
// which every terminal answers and so mark the end of the answers.
inline constexpr std::string_view kProbeQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
                                                "\x1b[16t"
                                                "\x1bP+q524742\x1b\\"
                                                "\x1b[c";

// What the answers so far say. `done` once the device attributes have come.
struct ProbeResult {
    bool done = false;
    bool kitty = false;
    bool sixel = false;
    bool rgb = false;      // the terminal says it takes 24-bit colours
    int cell_width_px = 0; // 0 when the terminal did not say
    int cell_height_px = 0;
};

// Reads the terminal's answers among the events (keys typed meanwhile are left alone).
ProbeResult read_probe_answers(const std::vector<InputEvent>& events);

// The graphics to use: inside tmux blocks; kitty or sixel when the terminal has them.
GraphicsKind choose_graphics(const ProbeResult& probe, bool inside_tmux);

} // namespace host::terminal
