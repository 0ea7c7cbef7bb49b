#pragma once

#include "host/window/pixel_shape.h"
#include "host/window/window_scale.h"
#include "pc/display.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

// A resizable SDL window that shows one picture at a PC monitor's 4:3 shape: the frame
// in a streaming texture, scaled by nearest neighbour into the largest 4:3 rectangle.
class WindowDisplay {
public:
    // None, with SDL's reason in `error`, when no window can be opened.
    static std::unique_ptr<WindowDisplay> open(int width, int height, bool fullscreen,
                                               std::string& error,
                                               WindowScale scale = WindowScale::Nearest);
    ~WindowDisplay();
    WindowDisplay(const WindowDisplay&) = delete;
    WindowDisplay& operator=(const WindowDisplay&) = delete;

    // Takes the picture to show from now on (its size may change).
    void show(const pc::PixelFrame& frame);
    // Draws the picture and puts it on the screen.
    void present();
    // Draws the picture and reads the window's pixels back (RGBA at the output size).
    bool read_pixels(pc::PixelFrame& out);
    void toggle_fullscreen();
    // The title: "Vorlinde-PC", with " — " and the status line when there is one.
    void set_status(const std::string& status);

    // Where the picture lies in the renderer's output.
    DisplayRect picture_rect() const;
    // A point of the window (SDL's mouse coordinates) as fractions of the picture across
    // and down; none when it lies on the bars around the picture.
    std::optional<std::pair<double, double>> picture_point(int x, int y) const;
    uint32_t window_id() const;

private:
    WindowDisplay() = default;
    void draw();
    // Once full screen: makes the window cover its display when no window manager will.
    void cover_if_unanswered();
    // The picture prescaled by whole numbers to at least `area`, for the sharp scaling.
    SDL_Texture* prescaled(DisplayRect area);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    WindowScale scale_ = WindowScale::Nearest;
    SDL_Texture* prescaled_ = nullptr;
    int prescaled_width_ = 0;
    int prescaled_height_ = 0;
    int texture_width_ = 0;
    int texture_height_ = 0;
    DisplayRect windowed_;  // the place and size to come back to from full screen
    bool covering_ = false; // full screen made here, not by a window manager
    bool video_started_ = false;
};

// With SDL's video started: the driver SDL fell back on shows nothing (offscreen, dummy)
// and no one asked for it by name.
bool video_driver_shows_nothing();

} // namespace host
