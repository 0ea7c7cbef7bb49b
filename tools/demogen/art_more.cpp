// Daylight pictures and the special-format ones: desert, rainbow, test card, bubbles.

#include "pc/display.h"
#include "tools/demogen/art.h"
#include "tools/demogen/letters.h"

#include <algorithm>
#include <cmath>

namespace tools::demogen {
namespace {

constexpr double pi = 3.14159265358979323846;

std::uint8_t index_of(int i) {
    return static_cast<std::uint8_t>(i);
}

// A soft cloud: a few overlapping circles.
void cloud(Canvas& canvas, double x, double y, double size, std::uint8_t body, std::uint8_t shade) {
    // Offset across, offset down and radius of each circle, as multiples of size. Downward offsets
    // are divided by the pixel aspect to turn them into rows.
    const double parts[][3] = {
        {-0.9, 0.15, 0.45}, {-0.35, -0.1, 0.6}, {0.3, -0.2, 0.7}, {0.95, 0.1, 0.45}};
    for (const auto& part : parts) {
        fill_circle(canvas, x + part[0] * size,
                    y + part[1] * size / canvas.pixel_aspect + size * 0.08, part[2] * size, shade);
    }
    // A second pass, slightly smaller and higher, leaves the shade showing as a rim underneath.
    // Both passes have to be complete loops, or one circle's shade would cover its neighbour's
    // body.
    for (const auto& part : parts) {
        fill_circle(canvas, x + part[0] * size, y + part[1] * size / canvas.pixel_aspect,
                    part[2] * size * 0.95, body);
    }
    // Drawn last, this strip covers the round undersides and gives the cloud a flat, shaded base.
    fill_rect(canvas, static_cast<int>(x - size * 1.2),
              static_cast<int>(y + size * 0.3 / canvas.pixel_aspect),
              static_cast<int>(x + size * 1.3),
              static_cast<int>(y + size * 0.55 / canvas.pixel_aspect), shade);
}

} // namespace

// Painted from back to front: sky, sun, pyramids, dunes, rocks. Later steps cover earlier ones, so
// their order matters, and so does the palette's, because the dune loop computes its indices.
Canvas desert_panorama(int width, int height, double pixel_aspect) {
    std::vector<Rgb> palette;
    for (const Rgb& c : ramp({{50, 90, 190}, {120, 170, 230}, {225, 225, 235}}, 5)) {
        palette.push_back(c); // 0..4 sky, top to horizon
    }
    const std::vector<Rgb> sand{{235, 200, 150}, {195, 150, 115}, {245, 185, 105},
                                {190, 120, 75},  {250, 165, 80},  {160, 85, 45}};
    palette.insert(palette.end(), sand.begin(), sand.end()); // 5..10 lit and shaded, far to near
    palette.push_back({240, 215, 160});                      // 11 pyramid, lit
    palette.push_back({170, 130, 95});                       // 12 pyramid, shade
    palette.push_back({110, 60, 35});                        // 13 shadow
    palette.push_back({255, 240, 190});                      // 14 sun glow
    palette.push_back({255, 255, 240});                      // 15 sun
    Canvas canvas(width, height, pixel_aspect, palette);

    const double sun_x = width * 0.8;
    const double sun_y = height * 0.16;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(y) / (height * 0.55);
            // Falls from 1 at the sun's centre to 0 at 18% of the width away, and stays 0 beyond.
            const double glow = std::max(
                0.0, 1 - std::hypot(x - sun_x, (y - sun_y) * pixel_aspect) / (width * 0.18));
            // The sky reaches its horizon colour at 55% of the height; close to the sun the glow
            // adds up to 3 levels, lightening the sky around it.
            canvas.set(x, y, index_of(dither(std::min(t, 1.0) * 4 + glow * 3, x, y, 5)));
        }
    }
    fill_circle(canvas, sun_x, sun_y, width * 0.045, 14);
    fill_circle(canvas, sun_x, sun_y, width * 0.037, 15);
    // Two pyramids far away.
    const double pyramids[][2] = {{0.22, 0.09}, {0.31, 0.06}};
    const double ground = height * 0.6; // their feet hide behind the first dunes
    for (const auto& p : pyramids) {
        const double x = width * p[0];
        const double half = width * p[1];
        // The height is three quarters of the half width as seen on the screen, converted to rows:
        // a half width of 60 gives 45 rows with square pixels.
        const double top = ground - half * 0.75 / pixel_aspect;
        fill_polygon(canvas, {{x, top}, {x + half, ground}, {x - half, ground}}, 11);
        // Painted over the first triangle and sharing its apex and right foot, so the edge between
        // the two faces runs down to a quarter of the half width.
        fill_polygon(canvas, {{x, top}, {x + half, ground}, {x + half * 0.25, ground}}, 12);
    }
    // Three rows of dunes; a face turned to the sun (on the right) is lit.
    for (int layer = 0; layer < 3; ++layer) {
        // Rows sit at 0.55, 0.69 and 0.83 of the height, with taller and longer waves towards the
        // viewer. Each fills down to the bottom edge, so the far row has to come first.
        const double base = height * (0.55 + 0.14 * layer);
        const double amplitude = height * (0.04 + 0.035 * layer);
        const double frequency = (2.5 - 0.6 * layer) * 2 * pi / width;
        // Takes a real x so that the slope can be measured between neighbouring columns. The
        // second sine, at twice the frequency, makes the crests uneven.
        auto ridge = [&](double x) {
            const double phase = x * frequency + layer * 2.1;
            return base - amplitude * (std::sin(phase) + 0.35 * std::sin(2 * phase + 1));
        };
        for (int x = 0; x < width; ++x) {
            const double top = ridge(x);
            const double slope = ridge(x + 1) - top; // negative: the ground rises to the right
            for (int y = std::max(0, static_cast<int>(top)); y < height; ++y) {
                // 0 at the crest and 1 a quarter of the picture's height below it.
                const double depth = (y - top) / (height * 0.25);
                // The crest's light or shade, fading into a middle tone further down the slope.
                const double fade = std::max(0.0, 1 - depth * 1.6);
                const double lit = std::clamp(0.5 + slope * 7 * fade - depth * 0.25, 0.0, 1.0);
                const int shade = dither(lit, x, y, 2);
                // Two sand colours per row: 5 and 6 for the far one, 7 and 8, then 9 and 10 for
                // the near one.
                canvas.set(x, y, index_of(5 + layer * 2 + (shade == 1 ? 1 : 0)));
            }
        }
    }
    // A few rocks on the near dune.
    Random random(5);
    for (int i = 0; i < 12; ++i) {
        const double x = random.below(width);
        const double y = height * (0.9 + 0.08 * random.unit());
        fill_circle(canvas, x + 3, y + 2, 3 + random.below(6), 13);
    }
    return canvas;
}

Canvas rainbow(int width, int height, double pixel_aspect) {
    const std::vector<Rgb> palette{
        {70, 120, 210},  {110, 160, 230}, {170, 205, 245}, // 0..2 sky
        {230, 60, 60},   {245, 150, 50},  {245, 225, 70},
        {90, 200, 90},   {70, 120, 220},  {140, 80, 200}, // 3..8 bows
        {40, 110, 40},   {70, 160, 60},   {130, 200, 90}, // 9..11 hills
        {255, 255, 255}, {200, 210, 230},                 // 12, 13 cloud
        {255, 240, 150}, {30, 70, 30},                    // 14 sun, 15 trees
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    const double cx = width * 0.5;
    // The centre lies just below the bottom edge, so the bow meets the ground as less than a half
    // circle.
    const double cy = height * 1.05;
    const double outer = width * 0.55;
    const double band = width * 0.028;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(y) / height;
            canvas.set(x, y, index_of(dither(t * 2.5, x, y, 3)));
            const double r = std::hypot(x - cx, (y - cy) * pixel_aspect);
            // Counts bands inwards from the outer edge, so red (3) is outermost and violet (8)
            // innermost. At a width of 320 the edge is at 176 and a band is 8.96 wide: r = 150
            // gives 2.9, cut to 2, which is yellow (5).
            const double b = (outer - r) / band;
            if (b >= 0 && b < 6) {
                canvas.set(x, y, index_of(3 + static_cast<int>(b)));
            }
        }
    }
    fill_circle(canvas, width * 0.13, height * 0.16, width * 0.05, 14);
    cloud(canvas, width * 0.78, height * 0.2, width * 0.07, 12, 13);
    cloud(canvas, width * 0.3, height * 0.42, width * 0.05, 12, 13);
    // Far hills first in the lightest green (11), near ones last in the darkest (9); each layer
    // covers everything below its own top.
    for (int layer = 0; layer < 3; ++layer) {
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const double top =
                height * (0.66 + 0.1 * layer - 0.08 * std::sin(u * pi * (1.4 + layer) + layer * 2));
            for (int y = std::max(0, static_cast<int>(top)); y < height; ++y) {
                canvas.set(x, y, index_of(11 - layer));
            }
        }
    }
    Random random(3);
    for (int i = 0; i < 14; ++i) {
        const double x = random.below(width);
        const double foot = height * (0.8 + 0.15 * random.unit());
        // The crown's centre is 8 pixel widths above the foot, converted to rows; the trunk below
        // overlaps its lower edge.
        fill_circle(canvas, x, foot - 8 / pixel_aspect, 5, 15);
        fill_rect(canvas, static_cast<int>(x), static_cast<int>(foot - 4), static_cast<int>(x) + 2,
                  static_cast<int>(foot + 2), 15);
    }
    return canvas;
}

Canvas test_card(int width, int height, double pixel_aspect) {
    // The EGA/VGA default colours, which is what this picture shows without a colour map.
    std::vector<Rgb> palette;
    // Copied in order, so the plain colour numbers used below are the standard ones: 15 is white,
    // 7 light grey, 8 dark grey.
    for (const pc::Rgb& c : pc::kStandardColours) {
        palette.push_back({c.r, c.g, c.b});
    }
    Canvas canvas(width, height, pixel_aspect, palette);
    fill(canvas, 8);
    // Also the step of the grid loops, so the width has to be at least 16 and a cell at least one
    // row high once divided by the aspect; a step of 0 would never end.
    const int cell = width / 16;
    for (int x = cell / 2; x < width; x += cell) {
        fill_rect(canvas, x, 0, x + 1, height, 7);
    }
    // Fewer rows than columns per cell when pixels are tall, which keeps the cells nearly square:
    // 20 columns at an aspect of 1.2 make 16 rows.
    for (int y = 0; y < height; y += static_cast<int>(cell / pixel_aspect)) {
        fill_rect(canvas, 0, y, width, y + 1, 7);
    }
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    // 46% of the height, converted from rows to pixel widths, the unit the circles are drawn in.
    const double r = height * 0.46 * pixel_aspect;
    fill_circle(canvas, cx, cy, r, 15);
    // Blacking out all but the outer 3 pixels turns the white disc into a ring.
    fill_circle(canvas, cx, cy, r - 3, 0);
    // Sixteen colour bars across the middle.
    const int bar_top = static_cast<int>(cy - height * 0.12);
    const int bar_bottom = static_cast<int>(cy + height * 0.12);
    const int left = static_cast<int>(cx - r * 0.8);
    const int right = static_cast<int>(cx + r * 0.8);
    for (int i = 0; i < 16; ++i) {
        // Multiplying before dividing spreads the remainder and makes each bar end where the next
        // begins. A span of 200 puts the first edges at 0, 12, 25 and 37.
        fill_rect(canvas, left + (right - left) * i / 16, bar_top,
                  left + (right - left) * (i + 1) / 16, bar_bottom, index_of(i));
    }
    // A grey step wedge below, and the name above.
    const int greys[] = {0, 8, 7, 15};
    // The wedge runs from dark to light, which is not the numeric order of the greys.
    for (int i = 0; i < 4; ++i) {
        fill_rect(canvas, left + (right - left) * i / 4, bar_bottom + 8,
                  left + (right - left) * (i + 1) / 4, bar_bottom + 24, index_of(greys[i]));
    }
    const int title_x = static_cast<int>(cx - text_width("VORLINDE-PC", 2) / 2.0);
    draw_text_shadowed(canvas, "VORLINDE-PC", title_x, bar_top - 28, 2, 2, 14, 4, 1);
    const int card_x = static_cast<int>(cx - text_width("TEST CARD", 1) / 2.0);
    // The callback gets each pixel of the text; its last two arguments are not needed for a flat
    // colour.
    draw_text("TEST CARD", card_x, bar_bottom + 30, 1, 1,
              [&](int x, int y, double, double) { canvas.set(x, y, 11); });
    // Fine lines in the corners, for sharpness.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Alternate pixels form a one-pixel chequerboard, mirrored into all four corners. Both
            // sides of the canvas need at least 24 pixels for it to fit.
            const std::uint8_t c = ((x + y) & 1) ? 15 : 0;
            canvas.set(x, y, c);
            canvas.set(width - 1 - x, y, c);
            canvas.set(x, height - 1 - y, c);
            canvas.set(width - 1 - x, height - 1 - y, c);
        }
    }
    return canvas;
}

Canvas bubbles(int width, int height, double pixel_aspect, std::vector<std::uint8_t>& mask) {
    std::vector<Rgb> palette;
    for (const Rgb& c : ramp({{0, 30, 60}, {0, 100, 125}, {50, 180, 185}}, 6)) {
        palette.push_back(c); // 0..5 water, deep to light
    }
    for (const Rgb& c : ramp({{70, 150, 190}, {150, 220, 240}, {255, 255, 255}}, 9)) {
        palette.push_back(c); // 6..14 the bubbles' rims, dark to bright
    }
    palette.push_back({255, 210, 240}); // 15 a pink sheen
    Canvas canvas(width, height, pixel_aspect, palette);
    // Works from the position alone, not from the canvas, so the bubble loop can ask for the plain
    // water again where bubbles overlap. The level is at most 4.2 + 0.5, at the top, and falls to
    // 0 at the bottom.
    auto water = [&](int x, int y) {
        const double t = 1 - static_cast<double>(y) / height;
        const double rays = 0.5 * std::max(0.0, std::sin(x / 17.0 + y / 40.0)) * t;
        return dither(t * 4.2 + rays, x, y, 6);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            canvas.set(x, y, index_of(water(x, y)));
        }
    }
    // Whatever the caller's vector held is replaced by one zero per pixel, row by row.
    mask.assign(static_cast<std::size_t>(width) * height, 0);
    Random random(11);
    for (int i = 0; i < 22; ++i) {
        // The product of two random fractions favours small values, so large bubbles are rare;
        // radii run from 2% to 12% of the width.
        const double r = width * (0.02 + 0.1 * random.unit() * random.unit());
        const double cx = random.below(width);
        const double cy = random.below(height);
        // See-through: the water shows lighter inside, a bright rim, a highlight up left.
        for (int y = static_cast<int>(cy - r / pixel_aspect) - 1;
             y <= static_cast<int>(cy + r / pixel_aspect) + 1; ++y) {
            for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
                // Centres can lie near an edge, so part of the box may fall outside; the mask
                // index below relies on this check.
                if (x < 0 || y < 0 || x >= width || y >= height) {
                    continue;
                }
                // Pixel centre relative to the bubble, scaled so that its edge is at distance 1; v
                // allows for the pixel shape.
                const double u = (x + 0.5 - cx) / r;
                const double v = (y + 0.5 - cy) * pixel_aspect / r;
                const double d = std::sqrt(u * u + v * v);
                if (d > 1) {
                    continue;
                }
                mask[static_cast<std::size_t>(y) * width + x] = 1;
                // The sixth power stays small until close to the edge: 0.26 at d = 0.8. The second
                // factor lights the upper left, about 1.1 there against 0.4 at the lower right.
                // The lower limit on d avoids dividing by zero at the centre.
                const double rim = std::pow(d, 6) * (0.75 + 0.25 * (-u - v) / std::max(d, 0.01));
                const double spot = std::hypot(u + 0.4, v + 0.45);
                // One level lighter than the open water, held at 5 because index 6 already belongs
                // to the rims.
                int c = std::min(5, water(x, y) + 1);
                // The first match wins: highlight, then rim, then sheen. The sheen thus stays at
                // the lower right, just inside the rim, and the bayer test leaves water showing
                // between its pixels.
                if (spot < 0.18) {
                    c = 14;
                } else if (rim > 0.25) {
                    // A rim of 0.5 gives level 4, index 10, in the middle of the rim colours.
                    c = 6 + dither(rim * 8, x, y, 9);
                } else if (u > 0.3 && v > 0.3 && d > 0.7 && bayer(x, y) < 0.5) {
                    c = 15;
                }
                canvas.set(x, y, index_of(c));
            }
        }
    }
    return canvas;
}

} // namespace tools::demogen
