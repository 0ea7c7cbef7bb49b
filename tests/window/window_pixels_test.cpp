#include "host/window/window_console.h"
#include "host/window/window_display.h"
#include "pc/pc.h"
#include "pc/vga/vga.h"
#include "sdl_env.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace host {
namespace {

using testing::compare_window;
using testing::ScopedEnv;
using testing::XvfbServer;

enum class Backend { Dummy, Xvfb };

// Each test runs once with SDL's dummy video driver (software rendering, no server) and
// once in a real X window on an Xvfb server of its own.
class WindowPixelsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Dummy) {
            driver_ = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "dummy");
            return;
        }
        if (!XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        leak_check_off_ = std::make_unique<testing::LeakCheckOff>();
        std::string error;
        ASSERT_TRUE(xvfb_.start(error)) << error;
        display_ = std::make_unique<ScopedEnv>("DISPLAY", xvfb_.display().c_str());
        driver_ = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11");
    }

    std::unique_ptr<testing::LeakCheckOff> leak_check_off_;
    XvfbServer xvfb_;
    std::unique_ptr<ScopedEnv> display_;
    std::unique_ptr<ScopedEnv> driver_;
};

struct WindowSize {
    int width, height;
};

TEST_P(WindowPixelsTest, EveryModeFillsTheLargestFourByThreeRectangle) {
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

TEST_P(WindowPixelsTest, WindowShowsWhatTheCardShows) {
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
    pc.vga().render(card);
    ASSERT_TRUE(console->read_window_pixels(pc, got));
    EXPECT_EQ(compare_window(got, card, 800, 600), "");

    // A change on the card shows at the next look the console takes.
    pc.memory().write8(0xB8000, 0xDB);
    pc.memory().write8(0xB8001, 0x4E);
    pc.vga().render(card);
    console->idle(pc, pc::Idle::Poll, 0);
    ASSERT_TRUE(console->read_window_pixels(pc, got));
    EXPECT_EQ(compare_window(got, card, 800, 600), "");
}

// Alt+Enter to full screen and back, with no window manager to help, from a window opened
// either way: the window covers the display, or has its own size centred on it, and the
// picture fills the largest 4:3 rectangle of it each time, both in what SDL draws and,
// under Xvfb, in what the X server shows of the window (SDL's own read-back alone does
// not see a window left smaller than SDL believes).
TEST_P(WindowPixelsTest, FullScreenAndBackKeepTheFourByThreeArea) {
    pc::PcConfig config;
    pc::Pc pc(config);
    pc::Regs hide; // no blinking cursor to tell apart from the picture
    hide.ax = 0x0100;
    hide.cx = 0x2000;
    pc.int10(hide);
    for (bool start_full : {false, true}) {
        SCOPED_TRACE(start_full ? "opened full screen" : "opened in a window");
        WindowOptions options;
        options.width = 800;
        options.height = 500;
        options.fullscreen = start_full;
        options.sound = false;
        std::string error;
        auto console = open_window_console(options, error);
        ASSERT_TRUE(console) << error;
        SDL_Window* window = SDL_GetWindowFromID(console->display().window_id());
        pc::PixelFrame card, got;
        // The window system answers in its own time: let the console take its events
        // until the window's size has held for a while (up to 5 s).
        auto settle = [&] {
            SDL_Renderer* renderer = SDL_GetRenderer(window);
            int last_w = -1, last_h = -1, steady = 0;
            for (int i = 0; i < 250 && steady < 10; ++i) {
                console->idle(pc, pc::Idle::Delay, pc.clock().now_us() + 20'000);
                int w = 0, h = 0;
                SDL_GetRendererOutputSize(renderer, &w, &h);
                steady = w == last_w && h == last_h ? steady + 1 : 0;
                last_w = w, last_h = h;
            }
            // Two frames at the new size first: a GL driver may keep tiles of the old back
            // buffer until every buffer of the swap chain has been drawn at the new size.
            pc::PixelFrame first;
            console->read_window_pixels(pc, first);
            console->read_window_pixels(pc, first);
        };
        auto alt_enter = [&] {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.scancode = SDL_SCANCODE_RETURN;
            e.key.keysym.sym = SDLK_RETURN;
            e.key.keysym.mod = KMOD_LALT;
            SDL_PushEvent(&e);
            settle();
        };
        // Where the X window lies and what it shows, read from the server after a present.
        auto expect_shown = [&](int x, int y, int width, int height, int step) {
            if (GetParam() != Backend::Xvfb)
                return;
            testing::XWindowShot shot;
            std::string error;
            ASSERT_TRUE(testing::shoot_x_window(window, shot, error)) << error;
            EXPECT_EQ(shot.x, x) << "step " << step;
            EXPECT_EQ(shot.y, y) << "step " << step;
            EXPECT_EQ(compare_window(shot.pixels, card, width, height), "") << "step " << step;
        };
        SDL_Rect bounds;
        ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds), 0)
            << SDL_GetError();
        int windowed_x = bounds.x + (bounds.w - 800) / 2;
        int windowed_y = bounds.y + (bounds.h - 500) / 2;
        bool full = start_full;
        for (int step = 0; step <= 4; ++step) {
            if (step == 0) {
                settle();
            } else {
                alt_enter();
                full = !full;
            }
            ASSERT_EQ(bool(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN), full)
                << "step " << step;
            pc.vga().render(card);
            ASSERT_TRUE(console->read_window_pixels(pc, got));
            if (full) {
                EXPECT_GT(got.width, 800) << "step " << step;
                EXPECT_EQ(got.width, bounds.w) << "step " << step;
                EXPECT_EQ(got.height, bounds.h) << "step " << step;
                EXPECT_EQ(compare_window(got, card, got.width, got.height), "") << "step " << step;
                expect_shown(bounds.x, bounds.y, bounds.w, bounds.h, step);
            } else {
                EXPECT_EQ(got.width, 800) << "step " << step;
                EXPECT_EQ(got.height, 500) << "step " << step;
                EXPECT_EQ(compare_window(got, card, 800, 500), "") << "step " << step;
                expect_shown(windowed_x, windowed_y, 800, 500, step);
            }
        }
    }
}

// Sharp scaling: blocks of the picture keep hard edges (each output pixel is its block's
// colour, or a blend of the two blocks it straddles), inside the same 4:3 area.
TEST_P(WindowPixelsTest, SharpScalingKeepsBlocksSharpInsideTheFourByThreeArea) {
    constexpr int kBlock = 10;
    pc::PixelFrame frame;
    frame.width = 320;
    frame.height = 200;
    frame.rgba.resize(320 * 200 * 4);
    auto block_colour = [](int bx, int by) {
        uint32_t h = uint32_t(bx * 7919 + by * 104729) * 2654435761u;
        return pc::Rgb{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8)};
    };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            pc::Rgb c = block_colour(x / kBlock, y / kBlock);
            uint8_t* p = &frame.rgba[size_t(y * 320 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0xFF;
        }
    std::string error;
    auto display = WindowDisplay::open(1000, 700, false, error, WindowScale::Sharp);
    ASSERT_TRUE(display) << error;
    display->show(frame);
    pc::PixelFrame got;
    ASSERT_TRUE(display->read_pixels(got));
    DisplayRect r = fit_four_by_three(got.width, got.height);
    int wrong = 0, blended = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            const uint8_t* p = &got.rgba[size_t(y * got.width + x) * 4];
            bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            if (!inside) {
                wrong += p[0] || p[1] || p[2];
                continue;
            }
            // The picture position of this output pixel's centre, and the blocks near it.
            double sx = (x - r.x + 0.5) * 320.0 / r.width, sy = (y - r.y + 0.5) * 200.0 / r.height;
            bool ok = false;
            for (int dy : {-1, 0, 1})
                for (int dx : {-1, 0, 1}) {
                    int bx = std::clamp(int(sx + dx * 0.75) / kBlock, 0, 31);
                    int by = std::clamp(int(sy + dy * 0.75) / kBlock, 0, 19);
                    pc::Rgb a = block_colour(int(sx) / kBlock, int(sy) / kBlock);
                    pc::Rgb b = block_colour(bx, by);
                    auto between = [](int v, int lo, int hi) {
                        return v >= std::min(lo, hi) - 2 && v <= std::max(lo, hi) + 2;
                    };
                    if (between(p[0], a.r, b.r) && between(p[1], a.g, b.g) &&
                        between(p[2], a.b, b.b))
                        ok = true;
                }
            pc::Rgb own = block_colour(int(sx) / kBlock, int(sy) / kBlock);
            blended += !(p[0] == own.r && p[1] == own.g && p[2] == own.b);
            wrong += !ok;
        }
    EXPECT_EQ(wrong, 0);
    // Blends only along block edges: a small share of the area.
    EXPECT_LT(blended, r.width * r.height / 10) << blended << " of " << r.width * r.height;
}

// Fills video memory plane by plane through the sequencer's map mask, as a program does.
void fill_planes(pc::Pc& pc, uint32_t seed) {
    for (int plane = 0; plane < 4; ++plane) {
        pc.out8(0x3C4, 2);
        pc.out8(0x3C5, uint8_t(1 << plane));
        for (uint32_t i = 0; i < 0x10000; ++i) {
            uint32_t h = (i + seed) * 0x9E3779B1u ^ uint32_t(plane) * 0x85EBCA77u;
            pc.memory().write8(0xA0000 + i, uint8_t(h >> 13));
        }
    }
    pc.out8(0x3C4, 2);
    pc.out8(0x3C5, 0x0F);
}

struct ModeCase {
    uint8_t mode;
    int width, height; // the picture at the mode's own resolution
};

TEST_P(WindowPixelsTest, GraphicsModesShowAsTheCardRendersThemAtFourByThree) {
    const ModeCase modes[] = {
        {0x0D, 320, 200}, {0x0E, 640, 200}, {0x10, 640, 350}, {0x12, 640, 480}};
    const WindowSize windows[] = {{800, 600}, {1024, 600}};
    for (const WindowSize& w : windows) {
        pc::Pc pc(pc::PcConfig{});
        WindowOptions options;
        options.width = w.width;
        options.height = w.height;
        options.sound = false;
        std::string error;
        auto console = open_window_console(options, error);
        ASSERT_TRUE(console) << error;
        for (const ModeCase& m : modes) {
            pc::Regs r;
            r.ax = m.mode;
            pc.int10(r);
            fill_planes(pc, m.mode);
            console->idle(pc, pc::Idle::Poll, 0);
            pc::PixelFrame card, got;
            pc.vga().render(card);
            ASSERT_EQ(card.width, m.width) << "mode " << int(m.mode);
            ASSERT_EQ(card.height, m.height) << "mode " << int(m.mode);
            ASSERT_TRUE(console->read_window_pixels(pc, got));
            EXPECT_EQ(compare_window(got, card, w.width, w.height), "")
                << "mode " << std::hex << int(m.mode);
        }
    }
}

// The console renders the card's picture again only when the card says something that
// shows has changed; bytes put into a plane behind the card's back stay unseen.
TEST_P(WindowPixelsTest, PictureIsTakenAgainOnlyWhenTheCardChanges) {
    pc::Pc pc(pc::PcConfig{});
    WindowOptions options;
    options.width = 640;
    options.height = 480;
    options.sound = false;
    std::string error;
    auto console = open_window_console(options, error);
    ASSERT_TRUE(console) << error;

    pc::PixelFrame before, hidden, after, got;
    pc.vga().render(before);
    ASSERT_TRUE(console->read_window_pixels(pc, got));
    ASSERT_EQ(compare_window(got, before, 640, 480), "");

    pc.vga().plane(0)[0] = 0xDB; // a full block at the top left, unannounced
    pc.vga().plane(1)[0] = 0x4E;
    pc.vga().render(hidden);
    ASSERT_NE(hidden.rgba, before.rgba);
    ASSERT_TRUE(console->read_window_pixels(pc, got));
    EXPECT_EQ(compare_window(got, before, 640, 480), "");

    pc.memory().write8(0xB8000, 0xB1); // a shaded block, through the card
    pc.vga().render(after);
    ASSERT_NE(after.rgba, hidden.rgba);
    ASSERT_TRUE(console->read_window_pixels(pc, got));
    EXPECT_EQ(compare_window(got, after, 640, 480), "");
}

TEST_P(WindowPixelsTest, WindowIsTitledVorlindePc) {
    std::string error;
    auto display = WindowDisplay::open(640, 480, false, error);
    ASSERT_TRUE(display) << error;
    SDL_Window* window = SDL_GetWindowFromID(display->window_id());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Vorlinde-PC");
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
}

void PrintTo(Backend b, std::ostream* os) {
    *os << (b == Backend::Dummy ? "dummy" : "xvfb");
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowPixelsTest,
                         ::testing::Values(Backend::Dummy, Backend::Xvfb),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::Dummy ? "DummyDriver" : "Xvfb";
                         });

} // namespace
} // namespace host
