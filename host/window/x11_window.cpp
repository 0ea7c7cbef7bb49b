#include "host/window/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace host {

namespace {

struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

bool x_window_of(SDL_Window* window, XWindow& out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    out = {info.info.x11.display, info.info.x11.window};
    return out.display && out.window;
}

bool x_error_seen = false;

int note_x_error(Display*, XErrorEvent*) {
    x_error_seen = true;
    return 0;
}

// While it lives, an X error (a window named in a property that is gone) is noted instead
// of ending the program, as the X library's own handler would.
class XErrorsNoted {
public:
    explicit XErrorsNoted(Display* display) : display_(display) {
        XSync(display_, False); // earlier errors belong to the handler in place
        x_error_seen = false;
        old_ = XSetErrorHandler(note_x_error);
    }
    ~XErrorsNoted() {
        XSync(display_, False);
        XSetErrorHandler(old_);
    }
    XErrorsNoted(const XErrorsNoted&) = delete;
    XErrorsNoted& operator=(const XErrorsNoted&) = delete;

private:
    Display* display_;
    int (*old_)(Display*, XErrorEvent*) = nullptr;
};

// A property of 32-bit values (the X library hands them over as longs); empty when absent.
std::vector<unsigned long> property(Display* display, Window window, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    int status = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096,
                                    False, type, &actual, &format, &count, &after, &data);
    if (status == Success && data && actual == type && format == 32) {
        auto* longs = reinterpret_cast<unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

} // namespace

bool x11_full_screen_unanswered(SDL_Window* window) {
    XWindow x;
    if (!x_window_of(window, x))
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, x.window, &attributes))
        return false;
    Window root = attributes.root;
    XErrorsNoted noted(x.display);
    // A running manager names a window of its own on the root, and that window names
    // itself; a name left behind by one that has ended points nowhere.
    auto check = property(x.display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1)
        return true;
    auto own = property(x.display, Window(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    XSync(x.display, False);
    if (x_error_seen || own != check)
        return true;
    auto supported = property(x.display, root, "_NET_SUPPORTED", XA_ATOM);
    Atom full = XInternAtom(x.display, "_NET_WM_STATE_FULLSCREEN", False);
    return std::find(supported.begin(), supported.end(), full) == supported.end();
}

bool x11_place_window(SDL_Window* window, int x, int y, int width, int height) {
    XWindow xw;
    if (!x_window_of(window, xw) || width <= 0 || height <= 0)
        return false;
    XMoveResizeWindow(xw.display, xw.window, x, y, unsigned(width), unsigned(height));
    XRaiseWindow(xw.display, xw.window);
    XSync(xw.display, False);
    return true;
}

} // namespace host
