#pragma once

#include "host/pacer.h"
#include "host/window/key_map.h"
#include "host/window/speaker_audio.h"
#include "host/window/window_display.h"
#include "host/window/window_scale.h"
#include "pc/display.h"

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
    WindowScale scale = WindowScale::Nearest;
    bool sound = true;
    int max_frames_per_second = 60;
    HostActions actions;
};

// The PC shown in an SDL window: the display at its 4:3 shape, the keyboard as PC key
// codes, the speaker as a tone, the status line in the title. Closing the window (or the
// quit key) ends the session with status 0 (pc::SessionEnd thrown out of idle).
class WindowConsole : public PacedConsole {
public:
    WindowConsole(std::unique_ptr<WindowDisplay> display, std::unique_ptr<SpeakerAudio> audio,
                  WindowOptions options);

    void speaker(pc::Pc& pc, uint32_t hz) override;

    // Brings the window up to date with the PC and reads its pixels back.
    bool read_window_pixels(pc::Pc& pc, pc::PixelFrame& out);
    WindowDisplay& display() { return *display_; }
    // Zero when the session has no sound.
    int audio_sample_rate_hz() const { return audio_ ? audio_->sample_rate_hz() : 0; }

private:
    uint64_t draw(pc::Pc& pc, bool full) override;
    void read_host(pc::Pc& pc, int64_t wait_us, std::vector<HostInput>& out) override;
    std::optional<uint64_t> host_deadline_us() const override;
    void handle(pc::Pc& pc, const SDL_Event& event, std::vector<HostInput>& out);
    // Takes the card's picture into the window when it has changed.
    void take_picture(pc::Pc& pc);

    std::unique_ptr<WindowDisplay> display_;
    std::unique_ptr<SpeakerAudio> audio_;
    KeyTranslator keys_;
    pc::PixelFrame frame_;
    uint64_t shown_generation_ = 0;
    bool have_frame_ = false;
    std::string shown_status_;
    int mouse_held_ = 0; // the PC's buttons held in the window
};

// Opens the window (and the sound, when it can); none with the reason in `error` when SDL
// cannot open a display.
std::unique_ptr<WindowConsole> open_window_console(const WindowOptions& options,
                                                   std::string& error);

// For --display=auto: a display is there (DISPLAY or WAYLAND_DISPLAY set) and SDL's video
// starts on it.
bool window_display_available();

} // namespace host
