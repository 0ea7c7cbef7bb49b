/*
 * Gives the window tests a private X server, temporary environment variables and a way to judge
 * what a window really shows. XvfbServer starts the server and learns its display number through a
 * pipe. shoot_x_window then reads a window's pixels back from the server, and compare_window holds
 * them against the source frame scaled by this code's own arithmetic. The frame from test_pattern
 * suits this, as a shift by one pixel changes the colours.
 */
#include "sdl_env.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// Weak, so the program links without LeakSanitizer too. The address is then null, which is why
// both callers test it first.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace host::testing {

// Each disable needs its matching enable, so the pair is tied to the life of the object.
LeakCheckOff::LeakCheckOff() {
    if (__lsan_disable)
        __lsan_disable();
}

LeakCheckOff::~LeakCheckOff() {
    if (__lsan_enable)
        __lsan_enable();
}

namespace {

struct Fit {
    int x, y, w, h;
};

// The cross products tell which side limits the picture, without fractions. 640x600 is limited by
// its width: 480 high with 60 above. 800x480 is limited by its height: 640 wide with 80 to the
// left.
Fit fit(int width, int height) {
    if (width * 3 <= height * 4)
        return {0, (height - width * 3 / 4) / 2, width, width * 3 / 4};
    return {(width - height * 4 / 3) / 2, 0, height * 4 / 3, height};
}

// The source pixel a pixel-centre sample lands on, and how near an edge it is.
int source_of(int at, int dst, int src, double& edge_distance) {
    // Samples are taken at pixel centres: pixel 1 of 640 over a 320 wide source falls at 0.75, so
    // in source pixel 0, 0.25 from the nearest edge.
    double s = (at + 0.5) * src / dst;
    double f = s - std::floor(s);
    edge_distance = std::min(f, 1.0 - f);
    // Guards against a last sample that rounds up to `src`, one past the end.
    return std::min(int(s), src - 1);
}

// Does no bounds check, so callers keep x and y inside the frame. The pointer holds until `rgba`
// is resized.
const uint8_t* pixel(const pc::PixelFrame& f, int x, int y) {
    return &f.rgba[(size_t(y) * size_t(f.width) + size_t(x)) * 4];
}

bool same_rgb(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace

bool XvfbServer::installed() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::istringstream in(dirs);
    for (std::string dir; std::getline(in, dir, ':');) {
        if (access((dir + "/Xvfb").c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// On failure returns false with `error` filled in. The child's id is kept even then, so the
// destructor still ends and reaps it.
bool XvfbServer::start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::strerror(errno);
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            // Keeps the server's own messages out of the test output.
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // The pipe was made without close-on-exec, so this descriptor stays open in Xvfb under the
        // same number.
        std::string fd = std::to_string(fds[1]);
        // -displayfd: Xvfb picks a free display and writes its number there.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit leaves out the exit handlers and buffered output
        // copied from the parent.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or a child that dies would never show as end
    // of file below.
    close(fds[1]);
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 20 second limit applies to each byte, not to the whole number.
        if (poll(&p, 1, 20000) <= 0)
            break;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        error = "Xvfb did not report a display";
        return false;
    }
    display_ = ":" + number;
    return true;
}

XvfbServer::~XvfbServer() {
    // The test matters: kill with -1 would signal every process the user may signal. Waiting
    // afterwards leaves no zombie behind.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer. The flag tells a
    // variable that was empty from one that was not set.
    if (const char* old = std::getenv(name)) {
        old_ = old;
        had_old_ = true;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_old_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

pc::PixelFrame expected_window(const pc::PixelFrame& frame, int width, int height) {
    pc::PixelFrame out;
    out.width = width;
    out.height = height;
    // Zero fill makes the bars black. Their alpha is set later, with the rest.
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    Fit r = fit(width, height);
    for (int y = 0; y < r.h; ++y) {
        double dy;
        int sy = source_of(y, r.h, frame.height, dy);
        for (int x = 0; x < r.w; ++x) {
            double dx;
            int sx = source_of(x, r.w, frame.width, dx);
            std::memcpy(&out.rgba[(size_t(r.y + y) * size_t(width) + size_t(r.x + x)) * 4],
                        pixel(frame, sx, sy), 4);
        }
    }
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 0xFF;
    return out;
}

std::string compare_window(const pc::PixelFrame& got, const pc::PixelFrame& frame, int width,
                           int height) {
    std::ostringstream report;
    // Different sizes end the comparison here, since the loops below index `got` by the expected
    // size.
    if (got.width != width || got.height != height) {
        report << "window is " << got.width << "x" << got.height << ", expected " << width << "x"
               << height;
        return report.str();
    }
    // Measured in source pixels, so a sample within a hundredth of an edge counts as a tie.
    constexpr double kTie = 0.01;
    pc::PixelFrame want = expected_window(frame, width, height);
    Fit r = fit(width, height);
    int bad = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* g = pixel(got, x, y);
            if (same_rgb(g, pixel(want, x, y)))
                continue;
            bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
            if (inside) {
                double dx, dy;
                int sx = source_of(x - r.x, r.w, frame.width, dx);
                int sy = source_of(y - r.y, r.h, frame.height, dy);
                bool ok = false;
                for (int ny = sy - 1; ny <= sy + 1 && !ok; ++ny) {
                    for (int nx = sx - 1; nx <= sx + 1 && !ok; ++nx) {
                        if (nx < 0 || ny < 0 || nx >= frame.width || ny >= frame.height)
                            continue;
                        // A neighbouring column is accepted only when the sample is near a column
                        // edge, and likewise for rows. At 10.005 the sample belongs to column 10,
                        // but the colour of column 9 passes too.
                        bool near_x = nx == sx || dx < kTie;
                        bool near_y = ny == sy || dy < kTie;
                        ok = near_x && near_y && same_rgb(g, pixel(frame, nx, ny));
                    }
                }
                if (ok)
                    continue;
            }
            // Only the first five are described, but all are counted for the total.
            if (++bad <= 5) {
                const uint8_t* w = pixel(want, x, y);
                report << "pixel " << x << "," << y << " is " << int(g[0]) << "/" << int(g[1])
                       << "/" << int(g[2]) << ", expected " << int(w[0]) << "/" << int(w[1]) << "/"
                       << int(w[2]) << (inside ? "" : " (border)") << "\n";
            }
        }
    }
    if (bad)
        report << bad << " pixels differ (picture " << frame.width << "x" << frame.height << " in "
               << width << "x" << height << ")";
    return report.str();
}

namespace {

// The lowest bit of a colour mask and its width, to take an 8-bit channel out of a pixel.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    // Ends only because a zero mask has already returned.
    while (!(mask >> shift & 1))
        ++shift;
    unsigned long bits = mask >> shift;
    unsigned long value = (pixel & mask) >> shift;
    // Stretches a channel of any width to 0-255: in five bits, 31 becomes 255 and 16 becomes 131.
    return uint8_t(value * 255 / bits);
}

} // namespace

bool shoot_x_window(SDL_Window* window, XWindowShot& out, std::string& error) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        return false;
    }
    Display* display = info.info.x11.display;
    Window xwindow = info.info.x11.window;
    XSync(display, False); // what was drawn has reached the server
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, xwindow, &a)) {
        error = "no attributes for the X window";
        return false;
    }
    Window child;
    // Turns the window's own corner into root coordinates. `child` is there because the call
    // demands it.
    XTranslateCoordinates(display, xwindow, a.root, 0, 0, &out.x, &out.y, &child);
    out.screen_width = WidthOfScreen(a.screen);
    out.screen_height = HeightOfScreen(a.screen);
    // The window has to be viewable and wholly on the screen, or the server answers with an error.
    XImage* image = XGetImage(display, xwindow, 0, 0, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (!image) {
        error = "XGetImage failed";
        return false;
    }
    pc::PixelFrame& f = out.pixels;
    f.width = a.width;
    f.height = a.height;
    f.rgba.resize(size_t(a.width) * size_t(a.height) * 4);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            uint8_t* o = &f.rgba[(size_t(y) * size_t(a.width) + size_t(x)) * 4];
            // The masks come with the image, so the channel order of the display does not matter
            // here.
            o[0] = channel(p, image->red_mask);
            o[1] = channel(p, image->green_mask);
            o[2] = channel(p, image->blue_mask);
            o[3] = 0xFF;
        }
    }
    XDestroyImage(image);
    return true;
}

pc::PixelFrame test_pattern(int width, int height) {
    pc::PixelFrame f;
    f.width = width;
    f.height = height;
    f.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Hashes the position with wrapping unsigned arithmetic, so a given size always yields
            // the same picture.
            uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 13;
            uint8_t* p = &f.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(h);
            p[1] = uint8_t(h >> 8);
            p[2] = uint8_t(h >> 16) | 1; // never black, so the bars show
            p[3] = 0xFF;
        }
    }
    return f;
}

} // namespace host::testing

// Read by LeakSanitizer when the tests run under it: D-Bus, which SDL's X11 driver
// starts, keeps memory to the end.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its C name, so it stands outside the namespace. Leaks with
    // a matching module in their stack are left out of the report.
    return "leak:libdbus-1.so\n";
}
