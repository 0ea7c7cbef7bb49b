// Plasma, fractals and other patterns computed point by point.

#include "tools/demogen/art.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <optional>

namespace tools::demogen {
namespace {

// The part of the complex plane to draw and how to colour it. There is no view height: it follows
// from the width, the canvas size and the pixel shape.
struct FractalView {
    double centre_x;
    double centre_y;
    double view_width;                         // complex units across the picture
    std::optional<std::complex<double>> julia; // none: the Mandelbrot set
    int max_iterations;
    // Multiplies the square root of the smoothed count, together with a fixed 4: at 0.9, a count
    // of 4 gives level 2 * 0.9 * 4 = 7.2.
    double bands_per_iteration; // colour levels per escape iteration
};

// Smooth escape-time colouring: the set itself is index 0, the outside cycles through 1..15.
Canvas fractal(int width, int height, double pixel_aspect, const FractalView& view,
               std::vector<Rgb> palette) {
    Canvas canvas(width, height, pixel_aspect, std::move(palette));
    // Complex units per pixel across; rows are further scaled by pixel_aspect below so that shapes
    // keep their proportions. A view 3.2 wide on 320 pixels has a step of 0.01.
    const double step = view.view_width / width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::complex<double> point(view.centre_x + (x - width / 2.0) * step,
                                             view.centre_y +
                                                 (y - height / 2.0) * step * pixel_aspect);
            // Both kinds of set iterate z * z + c. A Julia set starts z at the pixel and keeps c
            // fixed; the Mandelbrot set starts at zero and takes c from the pixel.
            std::complex<double> z = view.julia ? point : 0.0;
            const std::complex<double> c = view.julia ? *view.julia : point;
            int n = 0;
            // std::norm is the squared magnitude, so the loop stops once |z| reaches 16. That is
            // far beyond the radius of 2 needed to prove escape, which makes the smoothed count
            // below more even.
            while (n < view.max_iterations && std::norm(z) < 256.0) {
                z = z * z + c;
                ++n;
            }
            // A point that escapes on the very last step also counts as inside.
            if (n == view.max_iterations) {
                canvas.set(x, y, 0);
                continue;
            }
            // Turns the whole step count into a continuous one, so bands blend. The norm is at
            // least 256 here, which keeps both logarithms defined: n = 3 with norm 256 gives 3 + 1
            // - log2(8 / 2) = 2. A very early escape can come out negative, hence the clamp before
            // the square root.
            const double smooth = n + 1 - std::log2(std::log2(std::norm(z)) / 2);
            const double level = std::sqrt(std::max(smooth, 0.0)) * view.bands_per_iteration * 4;
            // The added 1 keeps the cycling colours off index 0, which belongs to the set.
            canvas.set(x, y, static_cast<std::uint8_t>(1 + dither_cyclic(level, x, y, 15)));
        }
    }
    return canvas;
}

// 15 colours that run round a loop of stops, with black for index 0.
std::vector<Rgb> cyclic_palette(std::initializer_list<Rgb> stops) {
    std::vector<Rgb> loop(stops);
    // Repeating the first stop closes the loop, so the last colours blend back towards it. At
    // least one stop is required.
    loop.push_back(loop.front());
    std::vector<Rgb> colours{{0, 0, 0}};
    for (int i = 0; i < 15; ++i) {
        // Dividing by 15, not 14, stops one step short of the repeated stop, so no colour appears
        // twice at the seam and k + 1 stays in range. With five stops, i = 14 gives 4.67: two
        // thirds of the way from the fifth stop back to the first.
        const double at = i * (loop.size() - 1) / 15.0;
        const std::size_t k = static_cast<std::size_t>(at);
        colours.push_back(mix(loop[k], loop[k + 1], at - k));
    }
    return colours;
}

} // namespace

// Adds four sine waves, two running across the picture and two spreading from points, and maps the
// sum onto a closed loop of colours.
Canvas plasma(int width, int height, double pixel_aspect) {
    std::vector<Rgb> loop{{20, 0, 60},    {90, 0, 140},    {200, 30, 150}, {255, 110, 60},
                          {255, 220, 80}, {120, 230, 140}, {20, 160, 200}, {20, 40, 140}};
    loop.push_back(loop.front());
    std::vector<Rgb> palette;
    for (int i = 0; i < 16; ++i) {
        // Eight stops over 16 entries: even entries land on a stop, odd ones halfway between two.
        // Entry 15 is at 7.5, between the last stop and the first.
        const double at = i * (loop.size() - 1) / 16.0;
        const std::size_t k = static_cast<std::size_t>(at);
        palette.push_back(mix(loop[k], loop[k + 1], at - k));
    }
    Canvas canvas(width, height, pixel_aspect, palette);
    for (int y = 0; y < height; ++y) {
        // Rows measured in pixel widths, so distances from cx and cy give round rings on the
        // screen.
        const double v = y * pixel_aspect;
        for (int x = 0; x < width; ++x) {
            const double cx = x - width * 0.7;
            const double cy = v - height * pixel_aspect * 0.3;
            double value = std::sin(x / 23.0) + std::sin(v / 17.0 + x / 41.0) +
                           std::sin(std::sqrt(cx * cx + cy * cy) / 13.0) +
                           std::sin(std::hypot(x - width * 0.2, v - height) / 29.0);
            // Four sines sum to between -4 and 4.
            value = (value + 4) / 8; // 0..1
            // A factor of 32 over 16 colours takes the full range twice round the loop; the closed
            // palette hides the wrap.
            canvas.set(x, y, static_cast<std::uint8_t>(dither_cyclic(value * 32, x, y, 16)));
        }
    }
    return canvas;
}

// The whole set: 3.4 units around -0.65 cover -2.35 to 1.05 on the real axis.
Canvas mandelbrot(int width, int height, double pixel_aspect) {
    return fractal(
        width, height, pixel_aspect, {-0.65, 0.0, 3.4, std::nullopt, 400, 0.9},
        cyclic_palette(
            {{10, 20, 90}, {40, 120, 220}, {240, 250, 255}, {255, 180, 30}, {150, 40, 10}}));
}

// A view about 280 times narrower than the full set, with a higher iteration limit because points
// this near the boundary can take long to escape.
Canvas seahorse_valley(int width, int height, double pixel_aspect) {
    return fractal(
        width, height, pixel_aspect, {-0.7453, 0.1127, 0.012, std::nullopt, 600, 0.7},
        cyclic_palette({{60, 0, 0}, {200, 40, 0}, {255, 170, 0}, {255, 255, 200}, {120, 60, 140}}));
}

Canvas julia_ice(int width, int height, double pixel_aspect) {
    return fractal(
        width, height, pixel_aspect, {0.0, 0.0, 3.2, std::complex<double>(-0.8, 0.156), 400, 1.0},
        cyclic_palette(
            {{0, 10, 40}, {20, 80, 160}, {140, 210, 255}, {255, 255, 255}, {60, 140, 200}}));
}

Canvas julia_spiral(int width, int height, double pixel_aspect) {
    return fractal(width, height, pixel_aspect,
                   {0.0, 0.0, 2.8, std::complex<double>(0.285, 0.01), 400, 1.0},
                   cyclic_palette({{30, 10, 0},
                                   {160, 80, 0},
                                   {255, 210, 60},
                                   {255, 250, 220},
                                   {90, 160, 60},
                                   {20, 60, 40}}));
}

Canvas rings(int width, int height, double pixel_aspect) {
    // Ripples from two stones: their waves add up, shaded from deep blue to gold.
    const std::vector<Rgb> palette = ramp({{5, 10, 50},
                                           {30, 40, 130},
                                           {120, 60, 170},
                                           {230, 110, 150},
                                           {255, 200, 120},
                                           {255, 250, 230}},
                                          16);
    Canvas canvas(width, height, pixel_aspect, palette);
    const double h = height * pixel_aspect;
    const double sources[][2] = {{0.3, 0.4}, {0.7, 0.6}};
    for (int y = 0; y < height; ++y) {
        const double v = y * pixel_aspect;
        for (int x = 0; x < width; ++x) {
            double wave = 0;
            for (const auto& s : sources) {
                const double r = std::hypot(x - width * s[0], v - h * s[1]);
                // Crests lie 2 * pi * 6, about 38 pixels, apart, and a wave has half its height at
                // a distance of 500.
                wave += std::cos(r / 6.0) / (1 + r / 500);
            }
            // A sum of -1.6 maps to level 0, zero to 7.5 and 1.6 to 15.
            canvas.set(x, y, static_cast<std::uint8_t>(dither((wave + 1.6) / 3.2 * 15, x, y, 16)));
        }
    }
    return canvas;
}

Canvas aurora(int width, int height, double pixel_aspect) {
    // 32 levels from night to bright green; level L is stored at index L/2 + 16*(L%2), so the
    // low four planes alone give the same picture with every other level.
    const std::vector<Rgb> levels = ramp(
        {{0, 0, 12}, {5, 15, 50}, {10, 60, 90}, {20, 150, 110}, {90, 235, 150}, {225, 255, 230}},
        32);
    std::vector<Rgb> palette(32);
    for (int level = 0; level < 32; ++level) {
        // Level 4 goes to index 2 and level 5 to 18; without the fifth plane both read as 2.
        // put_level has to use the same formula.
        palette[level / 2 + 16 * (level % 2)] = levels[level];
    }
    Canvas canvas(width, height, pixel_aspect, palette);
    auto put_level = [&](int x, int y, int level) {
        canvas.set(x, y, static_cast<std::uint8_t>(level / 2 + 16 * (level % 2)));
    };
    Random random(7);
    std::vector<std::pair<int, int>> stars;
    for (int i = 0; i < 90; ++i) {
        stars.emplace_back(random.below(width), random.below(height * 2 / 3));
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(y) / height;
            double level = 1 + 5 * t; // the sky brightens towards the horizon
            // A curtain hanging from a wavy lower edge, fading slowly upwards, with fine rays.
            const double centre =
                height * (0.5 + 0.1 * std::sin(x / 47.0) + 0.04 * std::sin(x / 13.0 + 1));
            const double below = (y - centre) / (height * 0.04);
            const double above = (centre - y) / (height * 0.45);
            // Both branches are 1 at the edge, so they join without a seam. The light dies quickly
            // below and slowly above: at a height of 200, 8 rows down leave 0.37 and 90 rows up
            // leave 0.14.
            const double glow = y > centre ? std::exp(-below * below) : std::exp(-above * 2.0);
            const double rays = 0.7 + 0.3 * std::sin(x * 0.55 + 4 * std::sin(x / 23.0));
            const double strength = 0.55 + 0.45 * std::sin(x / 61.0 + 0.5);
            level += 26 * glow * rays * strength;
            put_level(x, y, dither(level, x, y, 32));
        }
    }
    for (const auto& [x, y] : stars) {
        const int index = canvas.at(x, y);
        // Undoes the index formula to get the level back: 18 becomes 2 * 2 + 1 = 5. Stars show
        // only where the sky is darker than level 10, so the bright curtain hides them.
        if ((index < 16 ? 2 * index : 2 * (index - 16) + 1) < 10) {
            put_level(x, y, 24);
        }
    }
    // Dark hills along the bottom.
    for (int x = 0; x < width; ++x) {
        const int ridge = static_cast<int>(
            height * (0.82 + 0.05 * std::sin(x / 37.0) + 0.03 * std::sin(x / 11.0 + 2)));
        for (int y = ridge; y < height; ++y) {
            put_level(x, y, 0);
        }
    }
    return canvas;
}

} // namespace tools::demogen
