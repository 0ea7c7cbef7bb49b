/*
 * Feeds made-up SDL events to a window console and checks what the emulated PC makes of them: key
 * codes in its keyboard buffer, mouse state behind INT 33h, and the end of the session. Events go
 * into SDL's queue first and take effect when a test calls the console's idle, so each test
 * pushes, idles, then reads the PC. The fixture gives each test its own console and PC. The tests
 * at the end leave the fixture aside and change the environment to see when a window can be opened
 * at all.
 */
#include "host/window/window_console.h"
#include "pc/pc.h"
#include "sdl_env.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <memory>
#include <sstream>

namespace host {
namespace {

using testing::ScopedEnv;
using testing::XvfbServer;

// The pressed or released state follows from the event type, so the two can't disagree. Fields not
// set here stay zero, among them the repeat flag, which makes each press a first press unless a
// test changes it.
SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event down(SDL_Scancode s, SDL_Keycode k, uint16_t mod = 0) {
    return key(SDL_KEYDOWN, s, k, mod);
}
SDL_Event up(SDL_Scancode s, SDL_Keycode k, uint16_t mod = 0) {
    return key(SDL_KEYUP, s, k, mod);
}
// The event starts zeroed and the copy stops one byte short of the array, so the text always ends
// in a null; a longer string is cut.
SDL_Event text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// Writes codes as text so that a failed comparison shows both lists in hex: 0x011B becomes "011Bh
// ". An empty list gives an empty string. The width has to be set again for each number because a
// stream forgets it after one output.
std::string hex_list(const std::vector<uint16_t>& codes) {
    std::ostringstream s;
    for (uint16_t c : codes)
        s << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << c << "h ";
    return s.str();
}

// A PC in a window on SDL's dummy video driver (set for the whole test binary).
class WindowConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions options;
        options.width = 640;
        options.height = 480;
        options.sound = false;
        // The callback holds a pointer to the fixture, so the console must not outlive it; as a
        // member, it can't.
        options.actions.next_disk = [this](pc::Pc&) { ++disk_keys_; };
        std::string error;
        console_ = open_window_console(options, error);
        ASSERT_TRUE(console_) << error;
    }

    // Pushes all events, lets the console handle them in one look, then empties the keyboard
    // buffer. Draining it means codes from one call can't turn up in the next. Tests that want
    // just the side effects ignore the result.
    std::vector<uint16_t> keys_after(const std::vector<SDL_Event>& events) {
        // Taken by value because SDL_PushEvent wants a pointer to a non-const event.
        for (SDL_Event e : events)
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // A delay that is already over: the console looks at its events once.
        console_->idle(pc_, pc::Idle::Delay, 0);
        std::vector<uint16_t> codes;
        while (auto c = pc_.keyboard().pop())
            codes.push_back(*c);
        return codes;
    }

    // Declared before the console, so it is destroyed after it.
    pc::Pc pc_{pc::PcConfig{}};
    std::unique_ptr<WindowConsole> console_;
    int disk_keys_ = 0;
};

// An expected code has the scan code in its high byte and the character in its low byte: 0x1E61 is
// key 1Eh with 'a' (61h). An empty list means that the PC must see nothing.
struct KeyCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<uint16_t> expected;
};

TEST_F(WindowConsoleTest, KeysArriveAsPcKeyCodes) {
    // A letter's key press and its text event must give one code between them, and with Alt held
    // the text adds nothing to 0x2D00. Text with no key press still arrives: "hi" gets the scan
    // codes of its letters, while e acute comes as 82h, its code page 437 value, with scan code 0.
    const KeyCase cases[] = {
        {"Esc", {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {0x011B}},
        {"Enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {0x1C0D}},
        {"Ctrl+Enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)}, {0x1C0A}},
        {"Tab", {down(SDL_SCANCODE_TAB, SDLK_TAB)}, {0x0F09}},
        {"Shift+Tab", {down(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)}, {0x0F00}},
        {"Backspace", {down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {0x0E08}},
        {"arrows",
         {down(SDL_SCANCODE_UP, SDLK_UP), down(SDL_SCANCODE_DOWN, SDLK_DOWN),
          down(SDL_SCANCODE_LEFT, SDLK_LEFT), down(SDL_SCANCODE_RIGHT, SDLK_RIGHT)},
         {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"Home End PgUp PgDn Ins Del",
         {down(SDL_SCANCODE_HOME, SDLK_HOME), down(SDL_SCANCODE_END, SDLK_END),
          down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
          down(SDL_SCANCODE_INSERT, SDLK_INSERT), down(SDL_SCANCODE_DELETE, SDLK_DELETE)},
         {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
        {"F1 F10",
         {down(SDL_SCANCODE_F1, SDLK_F1), down(SDL_SCANCODE_F10, SDLK_F10)},
         {0x3B00, 0x4400}},
        {"Alt+F1", {down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT)}, {0x6800}},
        {"Ctrl+U", {down(SDL_SCANCODE_U, SDLK_u, KMOD_LCTRL)}, {0x1615}},
        {"a typed",
         {down(SDL_SCANCODE_A, SDLK_a), text("a"), up(SDL_SCANCODE_A, SDLK_a)},
         {0x1E61}},
        {"Shift+a",
         {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
          down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), text("A"),
          up(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)},
         {0x1E41}},
        {"Space", {down(SDL_SCANCODE_SPACE, SDLK_SPACE), text(" ")}, {0x3920}},
        {"Alt+X with its text", {down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), text("x")}, {0x2D00}},
        {"e acute from an input method", {text("\xC3\xA9")}, {0x0082}},
        {"two characters at once", {text("hi")}, {0x2368, 0x1769}},
        {"Alt+Enter stays with the host", {down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {}},
        {"F12 stays with the host", {down(SDL_SCANCODE_F12, SDLK_F12)}, {}},
    };
    for (const KeyCase& c : cases) {
        std::vector<uint16_t> got = keys_after(c.events);
        EXPECT_EQ(hex_list(got), hex_list(c.expected)) << c.name;
    }
}

TEST_F(WindowConsoleTest, AltEnterTogglesFullScreen) {
    SDL_Window* window = SDL_GetWindowFromID(console_->display().window_id());
    ASSERT_NE(window, nullptr);
    // SDL's desktop full-screen flag includes this bit, so the test holds for either kind of full
    // screen.
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    keys_after({down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)});
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    keys_after({down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)});
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(WindowConsoleTest, F12CallsTheDiskChangerOncePerPress) {
    SDL_Event repeat = down(SDL_SCANCODE_F12, SDLK_F12);
    // Marks the second press as auto-repeat from a held key; if it counted, the total would be 2.
    repeat.key.repeat = 1;
    keys_after({down(SDL_SCANCODE_F12, SDLK_F12), repeat, up(SDL_SCANCODE_F12, SDLK_F12)});
    EXPECT_EQ(disk_keys_, 1);
}

TEST_F(WindowConsoleTest, PollTakesKeysWithoutWaiting) {
    // Polls look at the host's events at most once a millisecond: let one pass.
    console_->idle(pc_, pc::Idle::Poll, 0);
    SDL_Delay(2);
    SDL_Event e = down(SDL_SCANCODE_UP, SDLK_UP);
    SDL_PushEvent(&e);
    console_->idle(pc_, pc::Idle::Poll, 0);
    EXPECT_EQ(pc_.keyboard().pop(), std::optional<uint16_t>(0x4800));
}

TEST_F(WindowConsoleTest, KeyWaitReturnsOnceAKeyIsInTheBuffer) {
    SDL_Event e = down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // Queued before the wait, since this thread can't push anything while it is inside idle.
    SDL_PushEvent(&e);
    console_->idle(pc_, pc::Idle::KeyWait, 0);
    EXPECT_EQ(pc_.keyboard().pop(), std::optional<uint16_t>(0x011B));
}

SDL_Event mouse_button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// In a 640 × 480 window the picture fills it: a text cell is 8 points by 19.2.
TEST_F(WindowConsoleTest, MouseMovesClicksAndWheelsThroughThePicturePlacement) {
    pc::Regs reset;
    pc_.int33(reset);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    // Column 85 / 8 = 10 and row 100 / 19.2 = 5, fractions dropped. The mouse reports 8 units per
    // cell, hence 80 and 40.
    move.motion.x = 85;
    move.motion.y = 100;
    SDL_PushEvent(&move);
    // A key wait comes back for the mouse as for a key.
    console_->idle(pc_, pc::Idle::KeyWait, 0);
    EXPECT_EQ(pc_.mouse().x(), 10 * 8);
    EXPECT_EQ(pc_.mouse().y(), 5 * 8);

    // Press and release are both handled in one idle, so the press has to be counted even though
    // no button is down afterwards. The point lies in the last cell: 639 / 8 gives column 79, 479
    // / 19.2 gives row 24.
    for (SDL_Event e : {mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 639, 479),
                        mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 639, 479)})
        SDL_PushEvent(&e);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2; // towards the user: down
    SDL_PushEvent(&wheel);
    console_->idle(pc_, pc::Idle::Delay, 0);
    pc::Regs presses;
    // INT 33h function 5 with bx = 1 asks about the right button; it returns the number of presses
    // in bx and the place of the last one in cx and dx.
    presses.ax = 0x0005;
    presses.bx = 1;
    pc_.int33(presses);
    EXPECT_EQ(presses.bx, 1);
    EXPECT_EQ(presses.cx, 79 * 8);
    EXPECT_EQ(presses.dx, 24 * 8);
    EXPECT_EQ(pc_.mouse().buttons(), 0);
    pc::Regs wheel_api;
    wheel_api.ax = 0x0011;
    pc_.int33(wheel_api); // the count so far is dropped when a program turns the wheel on
    SDL_PushEvent(&wheel);
    console_->idle(pc_, pc::Idle::Delay, 0);
    pc::Regs status;
    status.ax = 0x0003;
    pc_.int33(status);
    // Function 3 returns the wheel count in the high byte of bx, as a signed number. SDL's -2
    // becomes +2, as down is positive here; 4 would mean that the earlier turn had been kept.
    EXPECT_EQ(int8_t(status.bx >> 8), 2);
}

TEST_F(WindowConsoleTest, ClosingTheWindowEndsTheSessionWithStatusZero) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    // Caught by hand rather than with EXPECT_THROW, so that the exit status can be checked too.
    try {
        console_->idle(pc_, pc::Idle::KeyWait, 0);
        FAIL() << "the session went on after the window closed";
    } catch (const pc::SessionEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    // It stays closed for every later wait.
    EXPECT_THROW(console_->idle(pc_, pc::Idle::Poll, 0), pc::SessionEnd);
}

TEST_F(WindowConsoleTest, DelayWaitsForThePcClockWhileTakingKeys) {
    SDL_Event e = down(SDL_SCANCODE_F5, SDLK_F5);
    SDL_PushEvent(&e);
    // The deadline is in microseconds of the PC's clock, 30 ms ahead. The waiting key must be
    // taken without cutting the delay short.
    uint64_t until = pc_.clock().now_us() + 30000;
    console_->idle(pc_, pc::Idle::Delay, until);
    EXPECT_GE(pc_.clock().now_us(), until);
    EXPECT_EQ(pc_.keyboard().pop(), std::optional<uint16_t>(0x3F00));
}

TEST(WindowDisplayAvailable, NoDisplayMeansNoWindow) {
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(window_display_available());
}

TEST(WindowDisplayAvailable, XServerMeansAWindow) {
    if (!XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    // Declared before the environment changes that point to it, so it is destroyed after them.
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    ScopedEnv display("DISPLAY", xvfb.display().c_str());
    // The test binary runs on SDL's dummy video driver; that setting has to give way for the X
    // server to be tried.
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    EXPECT_TRUE(window_display_available());
}

TEST(WindowDisplayAvailable, UnreachableDisplayMeansNoWindow) {
    // DISPLAY is set here but nothing is expected to answer, so finding the variable isn't enough:
    // the display has to be reachable. Opening a console must then return null and give a reason.
    ScopedEnv display("DISPLAY", ":9999");
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    EXPECT_FALSE(window_display_available());
    WindowOptions options;
    options.sound = false;
    std::string error;
    EXPECT_EQ(open_window_console(options, error), nullptr);
    EXPECT_NE(error, "");
}

} // namespace
} // namespace host
