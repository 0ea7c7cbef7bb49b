// Landscapes and space: sunset, chequered floor, ringed planet, mountain vista.

#include "tools/demogen/art.h"

#include <algorithm>
#include <cmath>

namespace tools::demogen {
namespace {

constexpr double pi = 3.14159265358979323846;

std::uint8_t index_of(int i) {
    return static_cast<std::uint8_t>(i);
}

// Stable per-cell noise in [0, 1).
double hash_unit(int a, int b) {
    // Negative cells are fine: the casts wrap them into unsigned values, and the products wrap
    // too.
    std::uint32_t h =
        static_cast<std::uint32_t>(a) * 374761393u + static_cast<std::uint32_t>(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits, so the result stays below 1.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0;
}

} // namespace

// Paints back to front: sky, sun, hills, sea. The picture itself holds the state between steps, as
// the bands find the sun by its palette index. The order of the push_back calls fixes the indices,
// 16 in all, so an entry added in the middle would shift the numbers used below.
Canvas sunset(int width, int height, double pixel_aspect) {
    std::vector<Rgb> palette{{20, 5, 30}};
    for (const Rgb& c :
         ramp({{25, 10, 70}, {120, 25, 120}, {230, 70, 80}, {255, 160, 60}, {255, 230, 140}}, 8)) {
        palette.push_back(c);
    }
    palette.push_back({255, 250, 210}); // 9 the sun
    for (const Rgb& c : ramp({{150, 55, 95}, {70, 25, 90}, {25, 10, 55}}, 4)) {
        palette.push_back(c); // 10..13 the sea, near the horizon first
    }
    palette.push_back({255, 190, 100}); // 14 glitter
    palette.push_back({255, 240, 200}); // 15 bright glitter
    Canvas canvas(width, height, pixel_aspect, palette);

    const int horizon = height * 62 / 100;
    const double sun_x = width * 0.5;
    const double sun_y = horizon - height * 0.07;
    const double sun_r = width * 0.14;
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < width; ++x) {
            // The power above 1 keeps the upper sky dark for longer: halfway down, 0.5 becomes
            // about 0.38.
            const double t = std::pow(static_cast<double>(y) / horizon, 1.4);
            const double near_sun = std::hypot(x - sun_x, (y - sun_y) * pixel_aspect) / (sun_r * 3);
            // Adds a glow that is strongest at the sun's centre and falls to nothing at three sun
            // radii.
            const double level = t * 7 + 1.8 * std::max(0.0, 1 - near_sun);
            canvas.set(x, y, index_of(1 + dither(level, x, y, 8)));
        }
    }
    // The sun, cut by widening bands of sky towards its lower edge.
    fill_circle(canvas, sun_x, sun_y, sun_r, 9);
    for (int y = 0; y < horizon; ++y) {
        const double below = (y - sun_y) * pixel_aspect / sun_r; // -1..1 over the disc
        if (below > 0.05) {
            const double period = 9 / pixel_aspect;
            // The gap in rows grows with the distance below the centre while the period stays
            // fixed. At 320 by 200 with square pixels, the last sky row has below at about 0.29,
            // giving a gap of about 2.9 in each 9 rows.
            const double gap = (below - 0.05) * 12;
            if (std::fmod(y - sun_y, period) < gap) {
                for (int x = 0; x < width; ++x) {
                    // The sky uses only 1 to 8, so index 9 marks the disc and the bands cannot
                    // spill outside it.
                    if (canvas.at(x, y) == 9) {
                        canvas.set(x, y, index_of(1 + dither(7.8, x, y, 8)));
                    }
                }
            }
        }
    }
    // Hills on both sides.
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        // Two bell curves, centred at 5% and 95% of the width, give the hills; the sine adds a
        // rough edge, and the comparison multiplies it by 0 in the middle.
        const double hill = height * (0.16 * std::exp(-std::pow((u - 0.05) / 0.2, 2)) +
                                      0.09 * std::exp(-std::pow((u - 0.95) / 0.14, 2)) +
                                      0.012 * std::sin(x / 5.0) * (u < 0.3 || u > 0.8));
        // The cast rounds down, so even a hill of a fraction of a row paints one. This leaves a
        // thin dark line along the horizon between the hills.
        for (int y = static_cast<int>(horizon - hill); y < horizon; ++y) {
            canvas.set(x, y, 0);
        }
    }
    // The sea, with the sun's glitter in broken strokes.
    for (int y = horizon; y < height; ++y) {
        const double depth = static_cast<double>(y - horizon) / (height - horizon);
        // The glitter path widens towards the viewer, from 0.5 sun radii on each side at the
        // horizon to nearly 1.7 at the bottom.
        const double spread = sun_r * (0.5 + 1.2 * depth);
        for (int x = 0; x < width; ++x) {
            // The square root makes the sea darken quickly just below the horizon and slowly after
            // that.
            canvas.set(x, y, index_of(10 + dither(std::sqrt(depth) * 3, x, y, 4)));
            const double off = std::abs(x - sun_x) / spread;
            // Pixels that share a stroke number share one hash value, so they light up together as
            // a dash, about 6 pixels long at the horizon and nearly 16 at the bottom. The sine
            // shifts each row so the dashes do not line up.
            const int stroke = static_cast<int>((x + 7 * std::sin(y * 0.7)) / (6 + 10 * depth));
            // The threshold rises from 0.3 on the centre line to 0.9 at the edge, so about 70% of
            // the strokes are lit in the middle and 10% at the sides.
            if (off < 1 && hash_unit(stroke, y) > 0.3 + 0.6 * off) {
                canvas.set(x, y, off < 0.35 && depth < 0.5 ? 15 : 14);
            }
        }
    }
    return canvas;
}

// Finds the floor by working back from each pixel to a point on a plane, then paints shadows and
// balls over it. Sky and floor both run towards the haze colour, which hides the horizon line.
Canvas chequered_floor(int width, int height, double pixel_aspect) {
    const std::vector<Rgb> palette{
        {25, 10, 35},    {20, 20, 80},    {60, 50, 150},
        {150, 90, 190},  {240, 150, 180},                  // 0 shadow, 1..4 sky
        {250, 240, 225}, {225, 200, 200}, {255, 190, 170}, // 5, 6 light tile; 7 haze
        {150, 20, 60},   {205, 100, 115},                  // 8, 9 dark tile
        {10, 25, 55},    {20, 65, 120},   {40, 120, 180},
        {90, 180, 230},  {180, 230, 250}, {255, 255, 255},
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    const int horizon = height * 40 / 100;
    const double focal = width * 0.45;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (y < horizon) {
                const double t = static_cast<double>(y) / horizon;
                const int level = dither(t * t * 4, x, y, 5);
                // Levels 0 to 3 map to the sky entries 1 to 4. Level 4 would land on a light tile
                // at 5, so it goes to the haze entry 7.
                canvas.set(x, y, index_of(level == 4 ? 7 : 1 + level));
                continue;
            }
            // The half row keeps dy above zero on the horizon row, where z would otherwise divide
            // by zero.
            const double dy = (y - horizon + 0.5) * pixel_aspect;
            // Depth is inversely proportional to the distance below the horizon. At 320 by 200
            // with square pixels, z is about 461 on the first floor row and 1.9 on the last.
            const double z = focal / dy * 1.6;
            const double world_x = (x - width / 2.0) * z / focal;
            // floor, not a plain cast, because a cast would turn both -0.5 and 0.5 into 0 and make
            // a double-width tile at the centre. Testing the lowest bit also works for negative
            // sums.
            const bool light =
                ((static_cast<int>(std::floor(world_x)) + static_cast<int>(std::floor(z))) & 1) !=
                0;
            // No haze up to a depth of 3, full haze from 31 on. At depth 10 haze is 0.25, and the
            // square root below turns that into level 1 of 0 to 2.
            const double haze = std::clamp((z - 3) / 28, 0.0, 1.0);
            const int level = dither(std::sqrt(haze) * 2, x, y, 3);
            // The first index is the bool light, so row 0 is the dark tile and row 1 the light
            // one. Both rows end in the haze entry, so distant tiles merge.
            const int shades[2][3] = {{8, 9, 7}, {5, 6, 7}};
            canvas.set(x, y, index_of(shades[light][level]));
        }
    }
    // Three balls with soft shadows on the floor.
    struct Ball {
        // foot_y is where the ball touches the floor, not its centre; x and radius are in pixel
        // widths.
        double x, foot_y, radius;
    };
    const Ball balls[] = {{width * 0.27, height * 0.80, width * 0.10},
                          {width * 0.62, height * 0.92, width * 0.14},
                          {width * 0.83, height * 0.62, width * 0.055}};
    // All shadows come before all balls, so a shadow cannot darken a ball that is already drawn.
    for (const Ball& ball : balls) {
        const double rx = ball.radius * 1.15;
        const double ry = ball.radius * 0.22 / pixel_aspect;
        for (int y = static_cast<int>(ball.foot_y - ry); y <= static_cast<int>(ball.foot_y + ry);
             ++y) {
            // The right limit is extended because the ellipse tested below is shifted right by 0.3
            // of the ball's radius.
            for (int x = static_cast<int>(ball.x - rx);
                 x <= static_cast<int>(ball.x + rx + 2 * ball.radius * 0.3); ++x) {
                const double u = (x - ball.x - ball.radius * 0.3) / rx;
                const double v = (y - ball.foot_y) / ry;
                const double d = u * u + v * v;
                // Thins the shadow by leaving out pixels: the threshold falls from 0.9 at the
                // centre to 0.3 at the edge, and the floor shows through the gaps.
                if (d < 1 && bayer(x, y) < 0.9 - 0.6 * d) {
                    canvas.set(x, y, 0);
                }
            }
        }
    }
    for (const Ball& ball : balls) {
        // Lifts the centre one radius above the foot, converted to rows, so the ball rests on the
        // floor.
        fill_sphere(canvas, ball.x, ball.foot_y - ball.radius / pixel_aspect, ball.radius, 10, 6);
    }
    return canvas;
}

// The ring is painted in two halves with the planet between them, which makes it pass behind and
// in front without any depth buffer.
Canvas ringed_planet(int width, int height, double pixel_aspect) {
    const std::vector<Rgb> palette{
        {0, 0, 8},       {22, 8, 45},     {50, 15, 85},    {95, 35, 120}, // space, nebula
        {40, 15, 5},     {100, 45, 15},   {170, 90, 40},   {220, 150, 80},
        {250, 210, 140}, {255, 240, 205},                  // planet
        {110, 90, 65},   {175, 155, 115}, {230, 215, 180}, // ring
        {120, 125, 145}, {150, 180, 255}, {255, 255, 255}, // moon, stars
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double n = std::sin(x / 61.0 + std::sin(y / 37.0) * 2) +
                             std::sin(y / 43.0 - x / 97.0) +
                             0.6 * std::sin(std::hypot(x - width * 0.2, y - height * 0.3) / 23.0);
            // The sines add up to at most 2.6, so the first factor runs from 0 to 3.2 for the
            // nebula entries 0 to 3. The exponential keeps the cloud to a diagonal strip and fades
            // it on both sides.
            const double cloud =
                std::max(0.0, n - 0.3) / 2.3 * 3.2 *
                std::exp(-std::pow((x - y * 0.8 - width * 0.1) / (width * 0.35), 2));
            canvas.set(x, y, index_of(dither(cloud, x, y, 4)));
        }
    }
    Random random(2024);
    for (int i = 0; i < 420; ++i) {
        const int x = random.below(width);
        const int y = random.below(height);
        const double kind = random.unit();
        // Splits one draw three ways: 25% get entry 14, 35% get 13 and the remaining 40% get 15.
        canvas.set(x, y, kind < 0.25 ? 14 : kind < 0.6 ? 13 : 15);
    }
    for (int i = 0; i < 7; ++i) {
        fill_star(canvas, random.below(width), random.below(height), 4 + random.below(5), 4, 15);
    }
    const double cx = width * 0.58;
    const double cy = height * 0.56;
    const double radius = width * 0.2;
    const double tilt = -0.35;
    const double flatten = 0.3;
    // Ring samples: radius in planet radii, and whether the point lies behind the planet.
    auto ring_at = [&](int x, int y, bool& behind) {
        const double u = x + 0.5 - cx;
        const double v = (y + 0.5 - cy) * pixel_aspect;
        const double along = u * std::cos(tilt) + v * std::sin(tilt);
        // After turning by the tilt, dividing by flatten undoes the foreshortening, so the
        // distance below is measured in the plane of the ring. A point 0.45 planet radii across
        // the ring on screen lies 1.5 radii out.
        const double across = (-u * std::sin(tilt) + v * std::cos(tilt)) / flatten;
        behind = across < 0;
        return std::hypot(along, across) / radius;
    };
    auto paint_ring = [&](bool back) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bool behind = false;
                const double r = ring_at(x, y, behind);
                // Each pass keeps one half of the ring, between 1.3 and 2.15 planet radii, and
                // leaves a narrow dark gap near 1.75.
                if (behind != back || r < 1.3 || r > 2.15 || (r > 1.72 && r < 1.78)) {
                    continue;
                }
                // The sine makes fine grooves, and the last term sets the inner ring brighter than
                // the outer: 1.0 to 2.2 against 0.1 to 1.3.
                const double shade = 1 + std::sin(r * 40) * 0.6 + (r < 1.72 ? 0.6 : -0.3);
                canvas.set(x, y, index_of(10 + dither(shade, x, y, 3)));
            }
        }
    };
    paint_ring(true);
    fill_sphere(canvas, cx, cy, radius, 4, 6);
    // Cloud bands across the planet.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int c = canvas.at(x, y);
            const double v = (y - cy) * pixel_aspect / radius;
            const double u = (x - cx) / radius;
            // Touches only planet entries inside the disc. Entry 4 is left alone because one step
            // darker would be 3, a nebula colour. The inner sine bends the bands so they are not
            // straight.
            if (c >= 4 && c <= 9 && u * u + v * v < 1 &&
                std::sin(v * 14 + std::sin(u * 3) * 0.8) > 0.55 && c > 4) {
                canvas.set(x, y, index_of(c - 1));
            }
        }
    }
    paint_ring(false);
    fill_circle(canvas, width * 0.16, height * 0.2, width * 0.035, 13);
    // A slightly smaller, brighter disc shifted up and right leaves a dim rim at the lower left of
    // the moon.
    fill_circle(canvas, width * 0.16 + width * 0.012, height * 0.2 - width * 0.008, width * 0.03,
                12);
    return canvas;
}

// Paints from far to near and ends with the lake, which reads the finished land and sky back from
// the canvas. Anything that should be reflected must therefore be drawn before the last loop.
Canvas mountain_vista(int width, int height, double pixel_aspect) {
    std::vector<Rgb> palette{{5, 0, 15}};
    for (const Rgb& c :
         ramp({{5, 5, 30}, {30, 25, 80}, {110, 55, 130}, {230, 110, 110}, {255, 185, 110}}, 6)) {
        palette.push_back(c); // 1..6 sky
    }
    for (const Rgb& c : ramp({{160, 100, 150}, {30, 18, 50}}, 4)) {
        palette.push_back(c); // 7..10 mountains, far to near
    }
    palette.push_back({235, 215, 235}); // 11 snow
    palette.push_back({20, 25, 60});    // 12 dark water
    palette.push_back({90, 70, 130});   // 13 moonlit water
    palette.push_back({250, 245, 220}); // 14 moon
    palette.push_back({255, 255, 255}); // 15 stars
    Canvas canvas(width, height, pixel_aspect, palette);

    const int shore = height * 78 / 100;
    // Shared by the sky and the moon's cut-out, so the refilled pixels repeat the same dither
    // pattern and no edge shows.
    auto sky = [&](int x, int y) {
        const double t = std::min(1.0, static_cast<double>(y) / (height * 0.5));
        return index_of(1 + dither(std::pow(t, 1.6) * 5.6, x, y, 6));
    };
    for (int y = 0; y < shore; ++y) {
        for (int x = 0; x < width; ++x) {
            canvas.set(x, y, sky(x, y));
        }
    }
    Random random(99);
    for (int i = 0; i < 500; ++i) {
        const int x = random.below(width);
        const int y = random.below(shore / 2);
        // Stars go only on the two darkest sky entries, so they thin out and stop as the sky
        // brightens.
        if (canvas.at(x, y) <= 2) {
            canvas.set(x, y, 15);
        }
    }
    // A crescent moon: the moon, then the sky over most of it.
    const double moon_x = width * 0.72;
    const double moon_y = height * 0.13;
    const double moon_r = width * 0.06;
    fill_circle(canvas, moon_x, moon_y, moon_r, 14);
    const double bite_x = moon_x + moon_r * 0.45;
    const double bite_y = moon_y - moon_r * 0.25 / pixel_aspect;
    for (int y = 0; y < shore / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            // The cut-out circle is a little smaller than the moon and shifted up and right,
            // leaving the crescent at the lower left. It also wipes out stars inside it, beyond
            // the moon's edge too.
            if (std::hypot(x - bite_x, (y - bite_y) * pixel_aspect) < moon_r * 0.9) {
                canvas.set(x, y, sky(x, y));
            }
        }
    }
    // Four ridges, the far ones higher and paler; snow on the farthest peaks.
    for (int layer = 0; layer < 4; ++layer) {
        // Each nearer ridge starts lower and has smaller peaks: at height 200 the bases are 84,
        // 102, 120 and 138 rows down. Each fills to the shore, so the loop must run from far to
        // near.
        const double base = height * (0.42 + 0.09 * layer);
        const double amplitude = height * (0.12 - 0.02 * layer);
        for (int x = 0; x < width; ++x) {
            const double u = x / static_cast<double>(width) * 2 * pi;
            const double peaks = std::abs(std::sin(u * (1.3 + layer * 0.4) + layer * 1.7)) * 0.7 +
                                 0.2 * std::sin(u * 5.1 + layer) +
                                 0.08 * std::sin(u * 23 + layer * 3);
            const int ridge = static_cast<int>(base - amplitude * peaks);
            for (int y = std::max(ridge, 0); y < shore; ++y) {
                // Snow lies 2 to 18 rows deep with a wavy lower edge, and only where the first
                // ridge rises above 45% of its amplitude.
                const bool snow = layer == 0 && y < ridge + 10 + 8 * std::sin(x * 0.3) &&
                                  ridge < base - amplitude * 0.45;
                canvas.set(x, y, snow ? 11 : index_of(7 + layer));
            }
        }
    }
    // Pines along the shore.
    for (int i = 0; i < 40; ++i) {
        const double x = random.below(width);
        const double tall = height * (0.03 + 0.04 * random.unit());
        // The trees stand 2 rows past the shore; the lake then covers those rows, so the trunks
        // meet the water without a gap.
        const double foot = shore + 2;
        fill_polygon(canvas,
                     {{x, foot - tall},
                      {x + tall * 0.25 * pixel_aspect, foot},
                      {x - tall * 0.25 * pixel_aspect, foot}},
                     0);
    }
    // The lake mirrors everything above the shore, broken by ripples.
    for (int y = shore; y < height; ++y) {
        // The first lake row copies the row just above the shore, and lower rows copy from higher
        // up. At height 200 the shore is 156, so rows 156 to 199 read rows 155 to 112. The source
        // is above the shore, so the lake does not read its own output.
        const int mirrored = std::max(0, 2 * shore - y - 1);
        const double depth = static_cast<double>(y - shore) / (height - shore);
        // The ripple shifts a row sideways by up to 1 pixel at the shore and up to 5 near the
        // bottom. The clamp below repeats the edge column where the shift runs off the canvas.
        const int shift = static_cast<int>(4 * std::sin(y * 0.9) * (0.3 + depth));
        for (int x = 0; x < width; ++x) {
            const int source = canvas.at(std::clamp(x + shift, 0, width - 1), mirrored);
            // Dark water takes about 20% of the pixels at the shore and nearly 60% at the bottom,
            // so the reflection breaks up towards the viewer.
            const bool dark = bayer(x, y) < 0.2 + 0.4 * depth;
            canvas.set(x, y, source == 14 ? 13 : dark ? 12 : index_of(source));
        }
    }
    return canvas;
}

} // namespace tools::demogen
