#pragma once

#include "pc/display.h"

#include <string>
#include <sys/types.h>

struct SDL_Window;

namespace host::testing {

// An Xvfb server of the test's own, on a display number it picks itself.
class XvfbServer {
public:
    // False when Xvfb is not installed (the caller skips); a server that is installed but
    // does not start is a failure, reported in `error`.
    static bool installed();
    bool start(std::string& error);
    ~XvfbServer();
    // ":N" once started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// While it lives, LeakSanitizer (when the tests run under it) ignores what this thread
// allocates. For the Xvfb runs only: Mesa's GL driver keeps memory at start-up and is
// unloaded before the report, so no suppression can name it. The same code of ours runs
// with leak checks under the dummy driver.
class LeakCheckOff {
public:
    LeakCheckOff();
    ~LeakCheckOff();
    LeakCheckOff(const LeakCheckOff&) = delete;
    LeakCheckOff& operator=(const LeakCheckOff&) = delete;
};

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_old_ = false;
};

// What the window should show: `frame` scaled by nearest neighbour into the largest
// centred 4:3 rectangle of a `width` x `height` output, black around it. Worked out here
// on its own, not with the front-end's code.
pc::PixelFrame expected_window(const pc::PixelFrame& frame, int width, int height);

// Compares the RGB of two pictures. A pixel whose sampling point lies within a hair of a
// source pixel's edge may show either neighbour (renderers round such ties differently).
// Returns an empty string when they agree, else a description of the first differences.
std::string compare_window(const pc::PixelFrame& got, const pc::PixelFrame& frame, int width,
                           int height);

// What the X server shows of an SDL window, read from the server itself rather than from
// SDL's buffers: where the window lies on its screen and its pixels (RGBA, alpha 255).
struct XWindowShot {
    int x = 0, y = 0; // on the root window
    int screen_width = 0, screen_height = 0;
    pc::PixelFrame pixels;
};
bool shoot_x_window(SDL_Window* window, XWindowShot& out, std::string& error);

// A picture where every pixel differs from its neighbours.
pc::PixelFrame test_pattern(int width, int height);

} // namespace host::testing
