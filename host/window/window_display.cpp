#include "host/window/window_display.h"

#include "host/window/x11_window.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace host {

namespace {

constexpr const char* kTitle = "Vorlinde-PC";

// SDL falls back on drivers that show nothing when no display answers; they count only
// when asked for by name (as the tests do).
bool shows_nothing_unasked(const char* driver) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return false;
    std::string_view d = driver ? driver : "";
    return d == "offscreen" || d == "dummy" || d == "evdev";
}

} // namespace

bool video_driver_shows_nothing() {
    return shows_nothing_unasked(SDL_GetCurrentVideoDriver());
}

std::unique_ptr<WindowDisplay> WindowDisplay::open(int width, int height, bool fullscreen,
                                                   std::string& error, WindowScale scale) {
    // The host's own signal handling stays as it is: SDL would turn Ctrl+C into a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    std::unique_ptr<WindowDisplay> d(new WindowDisplay());
    d->scale_ = scale;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    d->video_started_ = true;
    if (shows_nothing_unasked(SDL_GetCurrentVideoDriver())) {
        error = "no display to open a window on";
        return nullptr;
    }
    uint32_t flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    d->window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (!d->window_) {
        error = SDL_GetError();
        return nullptr;
    }
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, 0);
    if (!d->renderer_) {
        error = SDL_GetError();
        return nullptr;
    }
    d->windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height};
    if (fullscreen)
        d->cover_if_unanswered();
    SDL_StartTextInput();
    return d;
}

WindowDisplay::~WindowDisplay() {
    if (prescaled_)
        SDL_DestroyTexture(prescaled_);
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    if (video_started_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowDisplay::show(const pc::PixelFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() < size_t(frame.width) * size_t(frame.height) * 4)
        return;
    if (!texture_ || frame.width != texture_width_ || frame.height != texture_height_) {
        if (texture_)
            SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     frame.width, frame.height);
        if (!texture_)
            return;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        // The card's picture is opaque whatever its alpha bytes say.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        texture_width_ = frame.width;
        texture_height_ = frame.height;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.rgba.data(), frame.width * 4);
}

DisplayRect WindowDisplay::picture_rect() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return fit_four_by_three(w, h);
}

std::optional<std::pair<double, double>> WindowDisplay::picture_point(int x, int y) const {
    // The mouse counts window points, the picture renderer pixels (more on a high-DPI screen).
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ww <= 0 || wh <= 0)
        return std::nullopt;
    double px = (x + 0.5) * ow / ww, py = (y + 0.5) * oh / wh;
    DisplayRect r = picture_rect();
    if (r.width <= 0 || r.height <= 0 || px < r.x || py < r.y || px >= r.x + r.width ||
        py >= r.y + r.height)
        return std::nullopt;
    return std::pair{(px - r.x) / r.width, (py - r.y) / r.height};
}

void WindowDisplay::draw() {
    DisplayRect r = picture_rect();
    SDL_Texture* source = texture_;
    // Prescaled first: drawing into a texture may disturb the window's back buffer.
    if (texture_ && scale_ == WindowScale::Sharp)
        if (SDL_Texture* big = prescaled(r))
            source = big;
    // The whole output, as it is now: after a change to or from full screen the
    // renderer may not have heard of the new size yet.
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (!source)
        return;
    SDL_Rect dst{r.x, r.y, r.width, r.height};
    SDL_RenderCopy(renderer_, source, nullptr, &dst);
}

SDL_Texture* WindowDisplay::prescaled(DisplayRect area) {
    // The smallest whole multiple on each axis that reaches the area: the smooth step
    // then only shrinks, and each picture pixel keeps hard edges but for one blend.
    int kx = std::max(1, (area.width + texture_width_ - 1) / std::max(texture_width_, 1));
    int ky = std::max(1, (area.height + texture_height_ - 1) / std::max(texture_height_, 1));
    int w = texture_width_ * kx, h = texture_height_ * ky;
    if (!prescaled_ || w != prescaled_width_ || h != prescaled_height_) {
        if (prescaled_)
            SDL_DestroyTexture(prescaled_);
        prescaled_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!prescaled_)
            return nullptr;
        SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(prescaled_, SDL_BLENDMODE_NONE);
        prescaled_width_ = w;
        prescaled_height_ = h;
    }
    if (SDL_SetRenderTarget(renderer_, prescaled_) != 0)
        return nullptr;
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    return prescaled_;
}

void WindowDisplay::present() {
    draw();
    SDL_RenderPresent(renderer_);
}

bool WindowDisplay::read_pixels(pc::PixelFrame& out) {
    draw();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    out.width = w;
    out.height = h;
    out.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    // The back buffer holds the picture only until it is presented.
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(),
                                   w * 4) == 0;
    SDL_RenderPresent(renderer_);
    return ok;
}

void WindowDisplay::cover_if_unanswered() {
    // SDL lays its output out for the display at once; where nobody will make the window
    // that size, it is done here, or the picture's top and right are cut off.
    covering_ = x11_full_screen_unanswered(window_);
    SDL_Rect bounds;
    if (covering_ && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) == 0)
        x11_place_window(window_, bounds.x, bounds.y, bounds.w, bounds.h);
}

void WindowDisplay::toggle_fullscreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    if (!full) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        cover_if_unanswered();
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    // Without a window manager nobody gives the window its old size and place back.
    if (windowed_.width > 0 && windowed_.height > 0)
        SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
    if (covering_)
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    covering_ = false;
}

void WindowDisplay::set_status(const std::string& status) {
    std::string title = kTitle;
    if (!status.empty())
        title += " \u2014 " + status;
    SDL_SetWindowTitle(window_, title.c_str());
}

uint32_t WindowDisplay::window_id() const {
    return SDL_GetWindowID(window_);
}

} // namespace host
