#pragma once

// A small indexed picture for the demo art: 8-bit palette indices, the palette, and how tall
// a pixel looks on the screen that shows it (so circles come out round).

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tools::demogen {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// a + (b - a) * t, rounded; t in [0, 1].
Rgb mix(Rgb a, Rgb b, double t);

// `count` colours spread evenly over the stops (first and last stop included).
std::vector<Rgb> ramp(std::initializer_list<Rgb> stops, int count);

struct Canvas {
    Canvas(int width, int height, double pixel_aspect, std::vector<Rgb> palette);

    int width;
    int height;
    double pixel_aspect; // displayed height of a pixel over its width
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> pixels;

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Ignores points outside the canvas, so shapes may cross the edges.
    void set(int x, int y, std::uint8_t index) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<std::size_t>(y) * width + x] = index;
        }
    }
};

// Ordered (8x8 Bayer) dithering threshold for a pixel, in [0, 1).
double bayer(int x, int y);

// A continuous level in [0, levels - 1] turned into a whole level by ordered dithering.
int dither(double level, int x, int y, int levels);

// Same, for colour ramps that wrap around (plasma, fractal bands).
int dither_cyclic(double level, int x, int y, int levels);

// A small deterministic pseudo-random sequence (the same on every run and every host).
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // In [0, 1).
    double unit() { return (next() >> 8) / 16777216.0; }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state_;
};

void fill(Canvas& canvas, std::uint8_t index);
void fill_rect(Canvas& canvas, int x0, int y0, int x1, int y1,
               std::uint8_t index); // x1, y1 excluded
// A circle as it looks on the screen: `radius` in pixel columns, fewer rows when pixels are tall.
void fill_circle(Canvas& canvas, double cx, double cy, double radius, std::uint8_t index);
// Any simple or star-shaped polygon, even-odd rule, sampled at pixel centres.
void fill_polygon(Canvas& canvas, const std::vector<std::pair<double, double>>& points,
                  std::uint8_t index);
// A star with `points` tips, upright, `radius` in pixel columns.
void fill_star(Canvas& canvas, double cx, double cy, double radius, int points, std::uint8_t index);

// A ball lit from the upper left, shaded with the `levels` palette entries from `first` (dark
// to bright), dithered.
void fill_sphere(Canvas& canvas, double cx, double cy, double radius, std::uint8_t first,
                 int levels);

} // namespace tools::demogen
