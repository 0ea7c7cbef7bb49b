#include "host/window/frame_source.h"
#include "host/window/window_console.h"
#include "host/window/window_display.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "sdl_env.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace host {
namespace {

using testing::compare_window;
using testing::ScopedEnv;
using testing::XvfbServer;

enum class Backend { Dummy, Xvfb };

// Each test runs once with SDL's dummy video driver (software rendering, no server) and
// once in a real X window on an Xvfb server of its own.
class WindowPixels : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Dummy) {
            driver_ = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "dummy");
            return;
        }
        if (!XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(xvfb_.start(error)) << error;
        display_ = std::make_unique<ScopedEnv>("DISPLAY", xvfb_.display().c_str());
        driver_ = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11");
    }

    XvfbServer xvfb_;
    std::unique_ptr<ScopedEnv> display_;
    std::unique_ptr<ScopedEnv> driver_;
};

struct WindowSize {
    int width, height;
};

TEST_P(WindowPixels, EveryModeFillsTheLargestFourByThreeRectangle) {
    const WindowSize windows[] = {{960, 720}, {800, 480}, {640, 600}, {1000, 700}};
    const WindowSize frames[] = {{320, 200}, {640, 200}, {640, 350}, {640, 480}, {720, 400}};
    for (const WindowSize& w : windows) {
        std::string error;
        auto display = WindowDisplay::open(w.width, w.height, false, error);
        ASSERT_TRUE(display) << error;
        for (const WindowSize& f : frames) {
            pc::PixelFrame frame = testing::test_pattern(f.width, f.height);
            display->show(frame);
            pc::PixelFrame got;
            ASSERT_TRUE(display->read_pixels(got)) << SDL_GetError();
            EXPECT_EQ(compare_window(got, frame, w.width, w.height), "")
                << f.width << "x" << f.height << " in a " << w.width << "x" << w.height
                << " window";
        }
    }
}

TEST_P(WindowPixels, WindowShowsWhatTheCardShows) {
    pc::PcConfig config;
    pc::Pc pc(config);
    for (int i = 0; i < 2000; ++i) {
        pc::Regs r;
        r.ax = uint16_t(0x0E00 | ('A' + i % 58));
        pc.int10(r);
    }
    WindowOptions options;
    options.width = 800;
    options.height = 600;
    options.sound = false;
    std::string error;
    auto console = open_window_console(options, error);
    ASSERT_TRUE(console) << error;

    pc::PixelFrame card, got;
    display_frame(pc.vga(), card);
    ASSERT_TRUE(console->read_window_pixels(pc, got));
    EXPECT_EQ(compare_window(got, card, 800, 600), "");

    // A change on the card shows at the next look the console takes.
    pc.memory().write8(0xB8000, 0xDB);
    pc.memory().write8(0xB8001, 0x4E);
    display_frame(pc.vga(), card);
    console->idle(pc, pc::Idle::Poll, 0);
    ASSERT_TRUE(console->read_window_pixels(pc, got));
    EXPECT_EQ(compare_window(got, card, 800, 600), "");
}

TEST_P(WindowPixels, WindowIsTitledVorlindePc) {
    std::string error;
    auto display = WindowDisplay::open(640, 480, false, error);
    ASSERT_TRUE(display) << error;
    SDL_Window* window = SDL_GetWindowFromID(display->window_id());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Vorlinde-PC");
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowPixels, ::testing::Values(Backend::Dummy, Backend::Xvfb),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Dummy ? "DummyDriver" : "Xvfb";
                         });

} // namespace
} // namespace host
