#include "host/window/window_console.h"

#include "pc/pc.h"
#include "pc/vga/vga.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace host {

namespace {

// With nothing to show, a waiting console still looks round this often.
constexpr int kQuietWaitMs = 100;
// A sounding tone is fed at least this often (well inside its lead).
constexpr int kToneFeedMs = int(SpeakerAudio::kLeadUs / 4000);

} // namespace

WindowConsole::WindowConsole(std::unique_ptr<WindowDisplay> display,
                             std::unique_ptr<SpeakerAudio> audio, WindowOptions options)
    : display_(std::move(display)), audio_(std::move(audio)), options_(std::move(options)) {
    frame_interval_ms_ = uint64_t(1000 / std::clamp(options_.max_frames_per_second, 1, 1000));
}

void WindowConsole::end_if_closed() const {
    if (closed_)
        throw pc::SessionEnd{0};
}

int WindowConsole::wait_limit_ms(int want_ms) const {
    int limit = std::max(want_ms, 0);
    if (needs_present_) {
        uint64_t now = SDL_GetTicks64();
        uint64_t due = last_present_ms_ + frame_interval_ms_;
        limit = std::min<int>(limit, due > now ? int(due - now) : 0);
    }
    if (audio_ && audio_->sounding())
        limit = std::min(limit, kToneFeedMs);
    return limit;
}

void WindowConsole::idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) {
    switch (why) {
    case pc::Idle::Poll:
        // Programs poll in tight loops; looking at the host's events once a millisecond is
        // soon enough for any key and spares the window system.
        if (SDL_GetTicks64() != last_pump_ms_)
            pump(pc, 0);
        refresh(pc, false);
        end_if_closed();
        return;
    case pc::Idle::KeyWait:
        for (;;) {
            pump(pc, 0);
            refresh(pc, false);
            end_if_closed();
            if (!pc.keyboard().empty())
                return;
            pump(pc, wait_limit_ms(kQuietWaitMs));
        }
    case pc::Idle::Delay:
        for (;;) {
            pump(pc, 0);
            refresh(pc, false);
            end_if_closed();
            uint64_t now = pc.clock().now_us();
            if (now >= until_us)
                return;
            uint64_t left_us = until_us - now;
            if (left_us < 2000) {
                // Below the event wait's millisecond grain.
                std::this_thread::sleep_for(std::chrono::microseconds(left_us));
                continue;
            }
            pump(pc, wait_limit_ms(int(left_us / 1000)));
        }
    }
}

void WindowConsole::speaker(pc::Pc& pc, uint32_t hz) {
    if (audio_)
        audio_->set_tone(hz, pc.clock().now_us());
}

void WindowConsole::pump(pc::Pc& pc, int wait_ms) {
    last_pump_ms_ = SDL_GetTicks64();
    SDL_Event event;
    bool got = wait_ms > 0 ? SDL_WaitEventTimeout(&event, wait_ms) : SDL_PollEvent(&event);
    while (got) {
        handle(pc, event);
        got = SDL_PollEvent(&event);
    }
    if (audio_)
        audio_->advance(pc.clock().now_us());
}

void WindowConsole::handle(pc::Pc& pc, const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            closed_ = true;
        else
            needs_present_ = true; // exposed, resized, restored: draw again
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = event.key.keysym;
        KeyEvent e = keys_.key_down(k.scancode, k.sym, k.mod);
        switch (e.kind) {
        case KeyEvent::Kind::PcKey: pc.keyboard().push(e.code); break;
        case KeyEvent::Kind::ToggleFullscreen:
            display_->toggle_fullscreen();
            needs_present_ = true;
            break;
        case KeyEvent::Kind::NextDisk:
            if (options_.on_disk_key && !event.key.repeat)
                options_.on_disk_key(pc);
            break;
        case KeyEvent::Kind::None: break;
        }
        break;
    }
    case SDL_KEYUP: keys_.key_up(); break;
    case SDL_TEXTINPUT:
        for (uint16_t code : keys_.text_input(event.text.text))
            pc.keyboard().push(code);
        break;
    default: break;
    }
}

void WindowConsole::refresh(pc::Pc& pc, bool force) {
    uint64_t now = SDL_GetTicks64();
    if (!force && now - last_present_ms_ < frame_interval_ms_)
        return;
    uint64_t generation = pc.vga().generation();
    if (!have_frame_ || generation != shown_generation_) {
        pc.vga().render(frame_);
        display_->show(frame_);
        shown_generation_ = generation;
        have_frame_ = true;
        needs_present_ = true;
    }
    if (!needs_present_ && !force)
        return;
    display_->present();
    needs_present_ = false;
    last_present_ms_ = now;
}

bool WindowConsole::read_window_pixels(pc::Pc& pc, pc::PixelFrame& out) {
    refresh(pc, true);
    return display_->read_pixels(out);
}

std::unique_ptr<WindowConsole> open_window_console(const WindowOptions& options,
                                                   std::string& error) {
    auto display = WindowDisplay::open(options.width, options.height, options.fullscreen, error);
    if (!display)
        return nullptr;
    std::unique_ptr<SpeakerAudio> audio;
    if (options.sound) {
        std::string audio_error;
        // No sound device is no reason to give up the window: the session runs silent.
        audio = SpeakerAudio::open(audio_error);
    }
    return std::make_unique<WindowConsole>(std::move(display), std::move(audio), options);
}

bool window_display_available() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    bool real = !video_driver_shows_nothing();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

} // namespace host
