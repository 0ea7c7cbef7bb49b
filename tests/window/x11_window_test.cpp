/*
 * Checks what x11_full_screen_unanswered and x11_place_window return when SDL runs on another
 * video driver, and how the first of them judges the traces of a window manager on a real X
 * server. The second test starts Xvfb, points SDL at it through the environment, and opens its own
 * connection to play the manager by writing root-window properties. A table gives the properties
 * for each round and the expected answer. The environment has to be set before SDL starts, because
 * SDL picks its driver and display then.
 */
#include "host/window/x11_window.h"
#include "sdl_env.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <vector>

namespace host {
namespace {

using testing::ScopedEnv;
using testing::XvfbServer;

// An SDL window to ask about, hidden: only the root window's properties matter.
struct SdlWindow {
    SDL_Window* window = nullptr;
    bool started = false;
    // The window has to go before the video subsystem it belongs to; the two checks let a
    // half-finished open() be undone as well.
    ~SdlWindow() {
        if (window)
            SDL_DestroyWindow(window);
        if (started)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool open() {
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (started)
            window = SDL_CreateWindow("probe", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        return window;
    }
};

TEST(X11WindowTest, OtherVideoDriversAreNotAskedAndNotPlaced) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    SdlWindow w;
    ASSERT_TRUE(w.open()) << SDL_GetError();
    EXPECT_FALSE(x11_full_screen_unanswered(w.window));
    EXPECT_FALSE(x11_place_window(w.window, 0, 0, 64, 48));
}

// What a window manager leaves on the root window, and whether a full-screen request is
// then taken as unanswered.
enum class CheckWindow { Absent, NamesItself, Gone, NamesNothing };

struct ManagerCase {
    const char* what;
    CheckWindow check;
    bool lists_full_screen;
    bool unanswered;
};

TEST(X11WindowTest, FullScreenIsUnansweredUnlessARunningManagerSupportsIt) {
    if (!XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    testing::LeakCheckOff leak_check_off;
    XvfbServer xvfb;
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    ScopedEnv display_env("DISPLAY", xvfb.display().c_str());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    SdlWindow w;
    ASSERT_TRUE(w.open()) << SDL_GetError();
    // A client apart from SDL's own connection. Declared after xvfb, it is closed before the
    // server object is destroyed.
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(xvfb.display().c_str()),
                                                  XCloseDisplay);
    ASSERT_TRUE(x);
    Display* d = x.get();
    Window root = DefaultRootWindow(d);
    Atom check_atom = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom supported_atom = XInternAtom(d, "_NET_SUPPORTED", False);
    Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    auto set_window = [&](Window on, Window value) {
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits; Window is
        // such a type, so its address can be passed as it is.
        XChangeProperty(d, on, check_atom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    };

    const ManagerCase cases[] = {
        {"no window manager", CheckWindow::Absent, true, true},
        {"a running manager that supports full screen", CheckWindow::NamesItself, true, false},
        {"a running manager without full screen", CheckWindow::NamesItself, false, true},
        {"the name left by a manager that has ended", CheckWindow::Gone, true, true},
        {"a check window that does not name itself", CheckWindow::NamesNothing, true, true},
    };
    for (const ManagerCase& c : cases) {
        // The rounds share one root window, so what the last one wrote is cleared first.
        XDeleteProperty(d, root, check_atom);
        XDeleteProperty(d, root, supported_atom);
        Window own = 0;
        if (c.check != CheckWindow::Absent) {
            own = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
            set_window(root, own);
            if (c.check == CheckWindow::NamesItself)
                set_window(own, own);
        }
        std::vector<unsigned long> supported{state};
        if (c.lists_full_screen)
            supported.push_back(full);
        XChangeProperty(d, root, supported_atom, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(supported.data()), int(supported.size()));
        // Destroyed after the root names it, so the property holds the id of a window that no
        // longer exists.
        if (c.check == CheckWindow::Gone)
            XDestroyWindow(d, own);
        // Requests queue up on this connection; without the wait the check could run before the
        // server has applied them.
        XSync(d, False);
        EXPECT_EQ(x11_full_screen_unanswered(w.window), c.unanswered) << c.what;
        // Gone has already destroyed its window.
        if (own && c.check != CheckWindow::Gone)
            XDestroyWindow(d, own);
    }
}

} // namespace
} // namespace host
