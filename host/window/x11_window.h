#pragma once

struct SDL_Window;

namespace host {

// Asks the X server itself, past SDL. SDL takes a full-screen request as granted at once
// and lays its output out for the display, while only a window manager can make the X
// window that size: with none, the window keeps its size and shows part of the picture.

// True when SDL shows `window` through X11 and nothing there takes full-screen requests:
// no window manager runs, or the one that runs does not say it supports full screen.
bool x11_full_screen_unanswered(SDL_Window* window);

// Moves and sizes `window`'s X window itself and raises it; false when it is no X11 window.
bool x11_place_window(SDL_Window* window, int x, int y, int width, int height);

} // namespace host
