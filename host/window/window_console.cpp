/*
 * Runs a PC session in an SDL window, with optional sound. read_host() waits for SDL events, and
 * handle() turns them into host inputs, passing keys through the key translator. draw() puts the
 * card's picture and the status line on the display, rendering again only when the card's
 * generation has changed. Tones are placed on the PC's clock, and that clock must be passed on
 * regularly while one sounds, which host_deadline_us() and read_host() see to together.
 */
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

// A sounding tone is fed at least this often (well inside its lead).
constexpr uint64_t kToneFeedUs = SpeakerAudio::kLeadUs / 4;

} // namespace

// The audio may be null, in which case the session is silent; the methods below test it before
// use.
WindowConsole::WindowConsole(std::unique_ptr<WindowDisplay> display,
                             std::unique_ptr<SpeakerAudio> audio, WindowOptions options)
    : PacedConsole(options.max_frames_per_second, std::move(options.actions)),
      display_(std::move(display)), audio_(std::move(audio)) {}

// While a tone sounds this asks to be back within 25 ms, a quarter of the 100 ms lead, so that
// read_host() can extend the tone before the lead is used up. Without a tone it sets no deadline.
std::optional<uint64_t> WindowConsole::host_deadline_us() const {
    if (audio_ && audio_->sounding())
        return host_now_us() + kToneFeedUs;
    return std::nullopt;
}

void WindowConsole::speaker(pc::Pc& pc, uint32_t hz) {
    if (audio_)
        audio_->set_tone(hz, pc.clock().now_us());
}

void WindowConsole::read_host(pc::Pc& pc, int64_t wait_us, std::vector<HostInput>& out) {
    SDL_Event event;
    bool got;
    if (wait_us >= 1000) {
        // SDL waits in whole milliseconds, so 2500 us becomes a wait of 2 ms.
        got = SDL_WaitEventTimeout(&event, int(wait_us / 1000));
    } else {
        // Below the event wait's millisecond grain.
        if (wait_us > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
        got = SDL_PollEvent(&event);
    }
    // Empties the whole queue, so events that arrived together are handled in one call.
    while (got) {
        handle(pc, event, out);
        got = SDL_PollEvent(&event);
    }
    // Done even when no event came: a sounding tone may play only as far as the clock passed here
    // plus the lead.
    if (audio_)
        audio_->advance(pc.clock().now_us());
}

void WindowConsole::handle(pc::Pc&, const SDL_Event& event, std::vector<HostInput>& out) {
    switch (event.type) {
    case SDL_QUIT: out.push_back({HostInput::Kind::Quit}); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            out.push_back({HostInput::Kind::Quit});
        else
            out.push_back({HostInput::Kind::Redraw}); // exposed, resized, restored
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = event.key.keysym;
        KeyEvent e = keys_.key_down(k.scancode, k.sym, k.mod);
        switch (e.kind) {
        case KeyEvent::Kind::PcKey: out.push_back({HostInput::Kind::Key, e.code}); break;
        case KeyEvent::Kind::ToggleFullscreen:
            display_->toggle_fullscreen();
            out.push_back({HostInput::Kind::Redraw});
            break;
        case KeyEvent::Kind::NextDisk:
            // Auto-repeat is ignored for the disk and screenshot keys, so holding one down acts
            // once.
            if (!event.key.repeat)
                out.push_back({HostInput::Kind::NextDisk});
            break;
        case KeyEvent::Kind::Eject:
            if (!event.key.repeat)
                out.push_back({HostInput::Kind::Eject});
            break;
        case KeyEvent::Kind::Screenshot:
            if (!event.key.repeat)
                out.push_back({HostInput::Kind::Screenshot});
            break;
        case KeyEvent::Kind::Quit: out.push_back({HostInput::Kind::Quit}); break;
        case KeyEvent::Kind::None: break;
        }
        break;
    }
    case SDL_KEYUP: keys_.key_up(); break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HostInput in{HostInput::Kind::Mouse};
        int x = event.type == SDL_MOUSEMOTION ? event.motion.x : event.button.x;
        int y = event.type == SDL_MOUSEMOTION ? event.motion.y : event.button.y;
        // Without a point in the picture the position keeps its defaults, but the input still goes
        // out, so a button released there is not left held.
        if (auto at = display_->picture_point(x, y)) {
            in.across = at->first;
            in.down = at->second;
        }
        int buttons = mouse_held_;
        if (event.type != SDL_MOUSEMOTION) {
            // A button other than left or right has bit 0 and leaves the held set as it was.
            int bit = event.button.button == SDL_BUTTON_LEFT    ? pc::Mouse::kLeft
                      : event.button.button == SDL_BUTTON_RIGHT ? pc::Mouse::kRight
                                                                : 0;
            buttons = event.type == SDL_MOUSEBUTTONDOWN ? (buttons | bit) : (buttons & ~bit);
        }
        mouse_held_ = buttons;
        in.buttons = buttons;
        out.push_back(in);
        break;
    }
    case SDL_MOUSEWHEEL: {
        // SDL counts turns away from the user as positive unless the direction is flipped. The
        // sign is set so that turning towards the user is positive in both cases; a purely
        // sideways turn gives 0 and is skipped.
        int notches =
            event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? event.wheel.y : -event.wheel.y;
        if (notches) {
            HostInput in{HostInput::Kind::Mouse};
            in.wheel = notches;
            out.push_back(in);
        }
        break;
    }
    case SDL_TEXTINPUT:
        for (uint16_t code : keys_.text_input(event.text.text))
            out.push_back({HostInput::Kind::Key, code});
        break;
    default: break;
    }
}

void WindowConsole::take_picture(pc::Pc& pc) {
    // Read before rendering, so if the count moves meanwhile the next call renders again.
    // have_frame_ makes the first call render whatever the count is.
    uint64_t generation = pc.vga().generation();
    if (have_frame_ && generation == shown_generation_)
        return;
    pc.vga().render(frame_);
    display_->show(frame_);
    shown_generation_ = generation;
    have_frame_ = true;
}

uint64_t WindowConsole::draw(pc::Pc& pc, bool) {
    take_picture(pc);
    // The status is passed on only when its text differs from the last one shown.
    if (std::string status = status_line(pc); status != shown_status_) {
        display_->set_status(status);
        shown_status_ = status;
    }
    // Presented on each call, even with an unchanged picture, because the window itself may need
    // repainting after being exposed or resized.
    display_->present();
    return 0;
}

bool WindowConsole::read_window_pixels(pc::Pc& pc, pc::PixelFrame& out) {
    // Brings the picture up to date first, so the pixels do not come from an older frame if no
    // draw() has happened since the card changed.
    take_picture(pc);
    return display_->read_pixels(out);
}

std::unique_ptr<WindowConsole> open_window_console(const WindowOptions& options,
                                                   std::string& error) {
    auto display = WindowDisplay::open(options.width, options.height, options.fullscreen, error,
                                       options.scale);
    if (!display)
        return nullptr;
    std::unique_ptr<SpeakerAudio> audio;
    // Kept apart from `error`, since a failure of sound alone still returns a console; it ends up
    // in the warning below.
    std::string audio_error;
    if (options.sound) {
        // No sound device is no reason to give up the window: the session runs silent.
        audio = SpeakerAudio::open(audio_error);
    }
    auto console = std::make_unique<WindowConsole>(std::move(display), std::move(audio), options);
    if (options.sound && console->audio_sample_rate_hz() == 0)
        console->add_warning("sound is off: no audio device could be opened (" + audio_error + ")");
    return console;
}

bool window_display_available() {
    // A variable that is set but empty counts as not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return false;
    // Must come before SDL starts, or SDL would install its own handlers for SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Asked while the video subsystem is still up; the quit that follows balances the init above,
    // so the probe leaves no video subsystem running.
    bool real = !video_driver_shows_nothing();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

} // namespace host
