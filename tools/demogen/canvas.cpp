/*
 * Draws shapes by writing palette indices into a canvas; the colours themselves sit in the
 * palette, for which ramp blends stops with mix. Shape edges are tested at pixel centres, hence
 * the recurring 0.5. The circle, star and sphere measure in pixel columns and scale vertical
 * distances by pixel_aspect, while the polygon takes its coordinates as they stand. In-between
 * shades come from the bayer threshold.
 */
#include "tools/demogen/canvas.h"

#include <algorithm>
#include <cmath>

namespace tools::demogen {

Rgb mix(Rgb a, Rgb b, double t) {
    auto channel = [t](std::uint8_t from, std::uint8_t to) {
        // The difference is taken in int, so falling channels work too: 200 to 100 at t 0.25 gives
        // 175.
        return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

std::vector<Rgb> ramp(std::initializer_list<Rgb> stops, int count) {
    const std::vector<Rgb> keys(stops);
    std::vector<Rgb> colours;
    for (int i = 0; i < count; ++i) {
        const double at =
            count == 1 ? 0.0 : static_cast<double>(i) * (keys.size() - 1) / (count - 1);
        // The cap keeps keys[k + 1] valid at the end: three stops and count 5 give at = 0, 0.5, 1,
        // 1.5, 2, and the last uses k = 1 with t = 1. With a single stop the subtraction wraps to
        // a huge value, so k is 0.
        const std::size_t k = std::min(static_cast<std::size_t>(at), keys.size() - 2);
        colours.push_back(keys.size() == 1 ? keys[0] : mix(keys[k], keys[k + 1], at - k));
    }
    return colours;
}

Canvas::Canvas(int width_, int height_, double pixel_aspect_, std::vector<Rgb> palette_)
    : width(width_), height(height_), pixel_aspect(pixel_aspect_), palette(std::move(palette_)),
      pixels(static_cast<std::size_t>(width_) * height_, 0) {}

double bayer(int x, int y) {
    static constexpr std::uint8_t matrix[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
    };
    // The half step keeps thresholds between 1/128 and 127/128, so a whole level never shifts.
    return (matrix[y & 7][x & 7] + 0.5) / 64.0;
}

int dither(double level, int x, int y, int levels) {
    // At level 2.25 the 16 of 64 cells holding 48 or more give 3, the others 2.
    const int whole = static_cast<int>(std::floor(level + bayer(x, y)));
    return std::clamp(whole, 0, levels - 1);
}

int dither_cyclic(double level, int x, int y, int levels) {
    const int whole = static_cast<int>(std::floor(level + bayer(x, y)));
    // A remainder keeps the dividend's sign, so levels is added before the second one: with 16
    // levels, -1 becomes 15.
    return ((whole % levels) + levels) % levels;
}

void fill(Canvas& canvas, std::uint8_t index) {
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), index);
}

void fill_rect(Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t index) {
    for (int y = std::max(y0, 0); y < std::min(y1, canvas.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, canvas.width); ++x) {
            canvas.set(x, y, index);
        }
    }
}

void fill_circle(Canvas& canvas, double cx, double cy, double radius, std::uint8_t index) {
    const double ry = radius / canvas.pixel_aspect;
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
        const double dy = (y + 0.5 - cy) * canvas.pixel_aspect;
        // Squared half-width of this row; negative on the spare rows that the padded loop bounds
        // let in.
        const double half = radius * radius - dy * dy;
        if (half < 0) {
            continue;
        }
        const double span = std::sqrt(half);
        for (int x = static_cast<int>(std::ceil(cx - span - 0.5)); x + 0.5 <= cx + span; ++x) {
            canvas.set(x, y, index);
        }
    }
}

void fill_polygon(Canvas& canvas, const std::vector<std::pair<double, double>>& points,
                  std::uint8_t index) {
    double top = points[0].second;
    double bottom = top;
    for (const auto& p : points) {
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    std::vector<double> crossings;
    for (int y = std::max(0, static_cast<int>(top));
         y <= std::min(canvas.height - 1, static_cast<int>(bottom)); ++y) {
        const double sy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [x0, y0] = points[i];
            const auto [x1, y1] = points[(i + 1) % points.size()];
            // The half-open test counts a vertex on the sample line consistently, so crossings
            // pair up, and it drops horizontal edges, which would divide by zero below.
            if ((y0 <= sy) != (y1 <= sy)) {
                crossings.push_back(x0 + (sy - y0) * (x1 - x0) / (y1 - y0));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5));
                 x + 0.5 < crossings[i + 1]; ++x) {
                canvas.set(x, y, index);
            }
        }
    }
}

void fill_star(Canvas& canvas, double cx, double cy, double radius, int points,
               std::uint8_t index) {
    std::vector<std::pair<double, double>> outline;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < points * 2; ++i) {
        const double r = i % 2 == 0 ? radius : radius * 0.4;
        // Steps of half a tip, starting straight up because y grows downwards; odd steps are the
        // inner corners.
        const double angle = pi * i / points - pi / 2;
        outline.emplace_back(cx + r * std::cos(angle),
                             cy + r * std::sin(angle) / canvas.pixel_aspect);
    }
    fill_polygon(canvas, outline, index);
}

void fill_sphere(Canvas& canvas, double cx, double cy, double radius, std::uint8_t first,
                 int levels) {
    const double lx = -0.45;
    const double ly = -0.55;
    // Completes a unit vector towards the light, as the dot products below expect.
    const double lz = std::sqrt(1 - lx * lx - ly * ly);
    const double ry = radius / canvas.pixel_aspect;
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1;
             ++x) {
            const double nx = (x + 0.5 - cx) / radius;
            const double ny = (y + 0.5 - cy) * canvas.pixel_aspect / radius;
            const double d = nx * nx + ny * ny;
            if (d > 1) {
                continue;
            }
            const double nz = std::sqrt(1 - d);
            const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
            // The light direction mirrored about the normal, taken along the line of sight; the
            // high power keeps the highlight small.
            const double specular =
                std::pow(std::max(0.0, 2 * nz * (nx * lx + ny * ly + nz * lz) - lz), 24);
            const double light = std::min(1.0, 0.12 + 0.75 * diffuse + 0.6 * specular);
            canvas.set(
                x, y,
                static_cast<std::uint8_t>(first + dither(light * (levels - 1), x, y, levels)));
        }
    }
}

} // namespace tools::demogen
