// The frames of the demo sequences: each a picture of its own, a loop when played in order.

#include "tools/demogen/art.h"

#include <algorithm>
#include <cmath>

namespace tools::demogen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Narrows without a range check, so callers must pass a value that already fits a palette index.
std::uint8_t index_of(int i) {
    return static_cast<std::uint8_t>(i);
}

// Where the loop stands: 0 at the first frame, just short of 1 at the last.
double phase(int frame, int frames) {
    // Dividing by frames, not frames - 1, leaves the last frame one step short of the first, so
    // the picture is not shown twice at the seam. With 8 frames the last stands at 7/8. frames
    // must not be zero.
    return static_cast<double>(frame) / frames;
}

// A repeatable value in [0, 1) for a pixel, for grainy sand.
double hash_noise(int x, int y) {
    // Unsigned arithmetic wraps by definition, so large products are harmless here and the same
    // pixel gives the same value in every frame.
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 16 bits, so the largest result is 65535 / 65536, just under 1.
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0;
}

// Seeds its own generator on every call, so that the stars stand still while the rest of the frame
// moves. Each star takes its draws in the order x, y, colour; an extra draw would move all the
// stars after it. Two stars may land on one pixel, so count is an upper limit.
void stars(Canvas& canvas, std::uint32_t seed, int count, std::uint8_t dim, std::uint8_t bright) {
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        const int x = random.below(canvas.width);
        const int y = random.below(canvas.height);
        canvas.set(x, y, random.below(4) == 0 ? bright : dim);
    }
}

} // namespace

// Paints from back to front, since nothing here tracks depth: space, stars and path first, then
// the planet with its moon either before or after the sun. Everything that moves depends on one
// angle, which makes a full turn over the loop.
Canvas orbit_frame(int width, int height, double pixel_aspect, int frame, int frames) {
    const std::vector<Rgb> palette{
        {0, 0, 8},       {90, 90, 120},   {230, 230, 255}, // 0 space, 1, 2 stars
        {120, 30, 0},    {200, 70, 0},    {250, 140, 20},  {255, 210, 80},
        {255, 250, 200},                                                    // 3..7 sun
        {10, 30, 80},    {30, 80, 170},   {70, 150, 230},  {180, 230, 255}, // 8..11 planet
        {80, 80, 80},    {200, 200, 190},                                   // 12, 13 moon
        {40, 40, 70},    {255, 255, 255},                                   // 14 path, 15
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    fill(canvas, 0);
    // One star for every 300 pixels: 320 by 200 gives 213.
    stars(canvas, 7, width * height / 300, 1, 2);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double a = width * 0.38;
    const double b = height * 0.22;
    // The orbit as a faint dotted ellipse.
    for (int i = 0; i < 180; i += 2) {
        // A step of 2 out of 180 gives 90 dots, 4 degrees apart.
        const double t = 2 * kPi * i / 180;
        canvas.set(static_cast<int>(cx + a * std::cos(t)), static_cast<int>(cy + b * std::sin(t)),
                   14);
    }
    const double angle = 2 * kPi * phase(frame, frames);
    const double px = cx + a * std::cos(angle);
    const double py = cy + b * std::sin(angle);
    // Rows count downwards, so a positive sine puts the planet in the lower half of the ellipse,
    // which stands for the near side.
    const double depth = std::sin(angle); // 1 nearest the viewer
    // The planet swells as it comes nearer: its radius runs from 0.028 to 0.052 of the width, or
    // about 9 to 17 pixels at a width of 320.
    const double planet_r = width * (0.04 + 0.012 * depth);
    // The moon goes round three times while the planet goes round once.
    const double moon_angle = 3 * angle + 1;
    // The multiple of angle must be whole, or the moon would jump at the seam; the 1 added to it
    // only sets where the moon starts. The vertical offset is divided by pixel_aspect to turn a
    // length in pixel widths into rows.
    const double mx = px + planet_r * 2.2 * std::cos(moon_angle);
    const double my = py + planet_r * 0.8 * std::sin(moon_angle) / pixel_aspect;
    const bool moon_behind = std::sin(moon_angle) < 0;
    // Draws the moon and planet as a pair, with the farther of the two first so that the nearer
    // one covers it.
    auto draw_planet = [&] {
        if (moon_behind) {
            fill_sphere(canvas, mx, my, planet_r * 0.35, 12, 2);
        }
        fill_sphere(canvas, px, py, planet_r, 8, 4);
        if (!moon_behind) {
            fill_sphere(canvas, mx, my, planet_r * 0.35, 12, 2);
        }
    };
    // Exactly one of the two depth tests holds, so the pair is drawn once: before the sun when it
    // should pass behind, after it otherwise. In frame 0 the depth is 0, which counts as in front.
    if (depth < 0) {
        draw_planet();
    }
    fill_sphere(canvas, cx, cy, width * 0.09, 3, 5);
    if (depth >= 0) {
        draw_planet();
    }
    return canvas;
}

Canvas ripple_frame(int width, int height, double pixel_aspect, int frame, int frames) {
    // The colours read the same in both directions, so the first and last match and a level that
    // wraps round the palette shows no seam.
    const std::vector<Rgb> palette = ramp({{5, 20, 60},
                                           {20, 90, 160},
                                           {120, 210, 240},
                                           {250, 250, 255},
                                           {120, 210, 240},
                                           {20, 90, 160},
                                           {5, 20, 60}},
                                          16);
    Canvas canvas(width, height, pixel_aspect, palette);
    const double shift = 2 * kPi * phase(frame, frames);
    const double wave = width / 22.0;
    const double ax = width * 0.3, ay = height * 0.4;
    const double bx = width * 0.72, by = height * 0.62;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Scaling the row distance by pixel_aspect makes the rings round on screen, not just
            // in pixel counts.
            const double dy_a = (y - ay) * pixel_aspect;
            const double dy_b = (y - by) * pixel_aspect;
            const double da = std::sqrt((x - ax) * (x - ax) + dy_a * dy_a);
            const double db = std::sqrt((x - bx) * (x - bx) + dy_b * dy_b);
            // Two sets of rings running outwards, one full wavelength over the loop.
            const double v = std::sin(da / wave * 2 * kPi - shift) / (1 + da / width) +
                             std::sin(db / wave * 2 * kPi - shift) / (1 + db / width);
            canvas.set(x, y, index_of(dither_cyclic((v + 2) / 4 * 15.99, x, y, 16)));
        }
    }
    return canvas;
}

// Everything that moves uses t through a whole sine cycle, a wrap or a path that starts and ends
// off the canvas, so the last frame leads back to the first. Later shapes cover earlier ones.
Canvas tank_frame(int width, int height, double pixel_aspect, int frame, int frames) {
    const std::vector<Rgb> palette{
        {150, 210, 255}, {230, 240, 255},                             // 0 sky, 1 cloud
        {40, 150, 210},  {20, 110, 180},  {10, 70, 140}, {5, 35, 90}, // 2..5 water
        {200, 240, 255}, {255, 255, 255},                             // 6 bubble, 7 shine
        {210, 180, 110}, {150, 120, 60},                              // 8, 9 sand
        {30, 140, 50},   {80, 200, 80},                               // 10, 11 weed
        {250, 130, 30},  {255, 220, 80},                              // 12, 13 fish
        {100, 60, 20},   {240, 200, 40},                              // 14 chest, 15 gold
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    const double t = phase(frame, frames);
    const int surface = height * 14 / 100;
    const int seabed = height * 84 / 100;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Moves the waterline by up to 2.5 rows either way and travels one whole wave per
            // loop.
            const double swell = 2.5 * std::sin(x / 18.0 + 2 * kPi * t);
            if (y < surface + swell) {
                canvas.set(x, y, 0);
            } else if (y < seabed + 3 * std::sin(x / 40.0)) {
                const double depth = static_cast<double>(y - surface) / (seabed - surface);
                canvas.set(x, y, index_of(2 + dither(depth * 3.2, x, y, 4)));
            } else {
                // The noise depends on the pixel alone, so the grains do not flicker between
                // frames.
                canvas.set(x, y, index_of(8 + dither(hash_noise(x, y) * 1.2, x, y, 2)));
            }
        }
    }
    fill_circle(canvas, width * 0.2, surface * 0.4, width * 0.06, 1);
    fill_circle(canvas, width * 0.27, surface * 0.45, width * 0.05, 1);
    // Weed swaying from the seabed.
    for (int k = 0; k < 6; ++k) {
        const double base = width * (0.08 + 0.17 * k);
        for (int y = seabed - height / 5; y < seabed; ++y) {
            // 1 at the tip and close to 0 at the root. It scales the sway below, so the tip moves
            // up to 5 pixels while the root stays planted.
            const double up = static_cast<double>(seabed - y) / (height / 5.0);
            const double x = base + 5 * up * std::sin(2 * kPi * t + k + y / 14.0);
            fill_rect(canvas, static_cast<int>(x) - 1, y, static_cast<int>(x) + 2, y + 1,
                      index_of(k % 2 ? 10 : 11));
        }
    }
    // A chest on the sand.
    const int chest_x = width * 62 / 100;
    // The chest has a fixed size in pixels, 34 wide, and does not grow with the canvas; only its
    // position scales.
    fill_rect(canvas, chest_x, seabed - 12, chest_x + 34, seabed + 6, 14);
    fill_rect(canvas, chest_x + 3, seabed - 16, chest_x + 31, seabed - 12, 15);
    // A fish crossing once per loop, and bubbles rising a whole tank height per loop.
    const double fish_x = -30 + (width + 60) * t;
    const double fish_y = height * 0.45;
    fill_polygon(canvas,
                 {{fish_x - 24, fish_y - 8}, {fish_x - 14, fish_y}, {fish_x - 24, fish_y + 8}}, 13);
    fill_circle(canvas, fish_x, fish_y, 14, 12);
    // The eye also follows the fish off the canvas, with x at -23 in frame 0, so set has to cope
    // with points outside.
    canvas.set(static_cast<int>(fish_x + 7), static_cast<int>(fish_y - 2), 5);
    // The same seed in every frame gives each bubble the same column, start and radius; only t
    // moves it. The three draws per bubble must keep their number and order.
    Random random(19);
    for (int i = 0; i < 28; ++i) {
        const double bx = width * (0.3 + 0.5 * random.unit());
        const double start = random.unit();
        const double r = 2 + 3 * random.unit();
        const double span = seabed - surface;
        // The fraction wraps from the surface back to the seabed. With start 0.7 and t 0.5 it is
        // 0.2, so the bubble stands a fifth of the way up.
        const double y = seabed - std::fmod(start + t, 1.0) * span;
        // The sideways wobble depends on height, not on time, so it comes round with the bubble
        // and cannot break the loop.
        fill_circle(canvas, bx + 3 * std::sin(y / 9.0), y, r, 6);
        canvas.set(static_cast<int>(bx + 3 * std::sin(y / 9.0) - r / 3),
                   static_cast<int>(y - r / 3), 7);
    }
    return canvas;
}

} // namespace tools::demogen
