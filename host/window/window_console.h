#pragma once

#include "host/window/key_map.h"
#include "host/window/speaker_audio.h"
#include "host/window/window_display.h"
#include "pc/console.h"
#include "pc/display.h"

#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace pc {
class Pc;
}

namespace host {

struct WindowOptions {
    int width = 960; // the window's first size, in pixels
    int height = 720;
    bool fullscreen = false;
    bool sound = true;
    int max_frames_per_second = 60;
    // F12: put the next floppy disk in (the launcher knows the drives).
    std::function<void(pc::Pc&)> on_disk_key;
};

// The PC shown in an SDL window: the display at its 4:3 shape, the keyboard as PC key
// codes, the speaker as a tone. Closing the window ends the session with status 0
// (pc::SessionEnd thrown out of idle, the next time the program waits).
class WindowConsole : public pc::Console {
public:
    WindowConsole(std::unique_ptr<WindowDisplay> display, std::unique_ptr<SpeakerAudio> audio,
                  WindowOptions options);

    void idle(pc::Pc& pc, pc::Idle why, uint64_t until_us) override;
    void speaker(pc::Pc& pc, uint32_t hz) override;

    // Brings the window up to date with the PC and reads its pixels back.
    bool read_window_pixels(pc::Pc& pc, pc::PixelFrame& out);
    WindowDisplay& display() { return *display_; }
    // Zero when the session has no sound.
    int audio_sample_rate_hz() const { return audio_ ? audio_->sample_rate_hz() : 0; }

private:
    // Handles every pending event, waiting up to `wait_ms` for the first.
    void pump(pc::Pc& pc, int wait_ms);
    void handle(pc::Pc& pc, const SDL_Event& event);
    // Shows the card's picture when it has changed and a frame is due (or `force`).
    void refresh(pc::Pc& pc, bool force);
    // How long a wait may last before the picture or the sound needs attention.
    int wait_limit_ms(int want_ms) const;
    void end_if_closed() const;

    std::unique_ptr<WindowDisplay> display_;
    std::unique_ptr<SpeakerAudio> audio_;
    WindowOptions options_;
    KeyTranslator keys_;
    pc::PixelFrame frame_;
    uint64_t shown_generation_ = 0;
    bool have_frame_ = false;
    bool needs_present_ = true;
    uint64_t last_present_ms_ = 0;
    uint64_t last_pump_ms_ = ~uint64_t(0);
    uint64_t frame_interval_ms_ = 16;
    bool closed_ = false;
};

// Opens the window (and the sound, when it can); none with the reason in `error` when SDL
// cannot open a display.
std::unique_ptr<WindowConsole> open_window_console(const WindowOptions& options,
                                                   std::string& error);

// For --display=auto: a display is there (DISPLAY or WAYLAND_DISPLAY set) and SDL's video
// starts on it.
bool window_display_available();

} // namespace host
