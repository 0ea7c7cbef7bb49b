#pragma once

#include "host/terminal/cell_grid.h"
#include "pc/display.h"

#include <cstdint>
#include <optional>
#include <string>

namespace host::terminal {

// What tells us how many colours the terminal shows.
struct ColourEvidence {
    std::string term;          // $TERM
    std::string colorterm;     // $COLORTERM
    bool terminfo_rgb = false; // the terminfo entry has RGB or Tc
    int terminfo_colours = 0;  // its `colors` (0 when there is no entry)
    bool inside_tmux = false;
    // tmux's own answer: its client's features include RGB. Unknown when tmux was not asked.
    std::optional<bool> tmux_rgb;
    bool terminal_rgb = false; // the terminal answered our query for RGB (or is kitty)
};

// True colour where anything says so (inside tmux only tmux's answer or COLORTERM counts,
// since tmux passes on no more than its client shows), else 256 colours where the
// terminfo entry or the name has them (tmux always has), else the 16 ANSI colours.
ColourDepth choose_depth(const ColourEvidence& evidence);

// The terminfo capabilities of `term` from the system's terminfo database (ncurses's
// library): RGB or Tc, and colors.
void read_terminfo(const std::string& term, ColourEvidence& evidence);

// Asks the tmux server we run in for its client's features; none when it does not answer.
std::optional<bool> ask_tmux_for_rgb();

// The colour distance used to pick the nearest colour: a weighted RGB distance whose
// weights follow the mean red, close to how far apart the eye sees two colours.
int colour_distance(pc::Rgb a, pc::Rgb b);

// The xterm 256-colour palette's colour for an index 16-255 (the 6 x 6 x 6 cube, then
// the grey ramp); the first 16 are the terminal's own and are never chosen.
pc::Rgb xterm_colour(int index);

// The index 16-255 nearest to `c`.
uint8_t nearest_xterm_colour(pc::Rgb c);

} // namespace host::terminal
