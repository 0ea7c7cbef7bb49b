// The product name in large block letters: the banner and the two title cards.

#include "tools/demogen/art.h"
#include "tools/demogen/letters.h"

#include <algorithm>
#include <cmath>

namespace tools::demogen {
namespace {

// All three pictures centre this by its measured width but take the block size from the canvas
// alone, so a longer name would spread wider and could run off the sides.
constexpr const char* product = "VORLINDE-PC";

std::uint8_t index_of(int i) {
    return static_cast<std::uint8_t>(i);
}

// The chrome look: a sky-blue upper half over a gold lower half, each shaded over 3 entries
// starting at `first` (blue dark, mid, light, then gold dark, mid, light).
void chrome_text(Canvas& canvas, std::string_view text, int x, int y, int block_width,
                 int block_height, std::uint8_t first, std::uint8_t shadow) {
    // The shadow goes first so the letters cover most of it. It is offset by half a block plus one
    // pixel: 3 pixels for a block 4 wide.
    draw_text(text, x + block_width / 2 + 1, y + block_height / 2 + 1, block_width, block_height,
              [&](int px, int py, double, double) { canvas.set(px, py, shadow); });
    draw_text(text, x, y, block_width, block_height, [&](int px, int py, double v, double) {
        // v runs from 0 at the top of the letters to 1 at the bottom, and each half is stretched
        // over its own three shades. At 0.25 the level is about 1.3, at 0.75 about 4.3. The
        // palette must therefore hold six entries in a row from first.
        const int level =
            v < 0.5 ? dither(v * 2 * 2.6, px, py, 3) : 3 + dither((v - 0.5) * 2 * 2.6, px, py, 3);
        canvas.set(px, py, index_of(first + level));
    });
}

// A glowing grid floor from `horizon` down, lines in `far` fading to `near`, ground `ground`.
void grid_floor(Canvas& canvas, int horizon, std::uint8_t ground, std::uint8_t far,
                std::uint8_t near) {
    const double focal = canvas.width * 0.5;
    const double cx = canvas.width / 2.0;
    for (int y = horizon; y < canvas.height; ++y) {
        // The half row keeps dy above zero on the horizon row, so z stays finite.
        const double dy = (y - horizon + 0.5) * canvas.pixel_aspect;
        const double z = focal / dy * 0.6;
        const double pixel_depth = z * z / focal * 0.6 * canvas.pixel_aspect; // world z per row
        const double pixel_width = z / focal;
        // A row belongs to a cross line when its depth is close to a whole number. The tolerance
        // grows with the square of z, so far lines are not skipped between rows; once it passes
        // 0.5, every row counts and the distance becomes solid colour. The floor of 0.02 keeps
        // near lines from vanishing.
        const bool cross_line = std::abs(z - std::round(z)) < std::max(pixel_depth * 0.6, 0.02);
        for (int x = 0; x < canvas.width; ++x) {
            const double world_x = (x + 0.5 - cx) * pixel_width * 2;
            // Neighbouring pixels are 2 * pixel_width apart in world_x, and the window is 2.2 *
            // pixel_width wide, so each line covers at least one pixel in every row and sometimes
            // two.
            const bool along_line = std::abs(world_x - std::round(world_x)) < pixel_width * 1.1;
            std::uint8_t c = ground;
            if (cross_line || along_line) {
                c = z > 6 ? far : near;
            }
            canvas.set(x, y, c);
        }
    }
}

// Writes over whatever is there, so it has to come after the background and before the letters and
// the floor. Rows are drawn from below bottom, which must be above zero.
void scatter_stars(Canvas& canvas, std::uint32_t seed, int count, int bottom, std::uint8_t index) {
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        canvas.set(random.below(canvas.width), random.below(bottom), index);
    }
}

} // namespace

// Sky, stars and grid floor first, then the name and its caption on top. The numbers passed to the
// helpers are indices into this palette, so reordering it means changing the calls as well.
Canvas name_banner(int width, int height, double pixel_aspect) {
    const std::vector<Rgb> palette{
        {0, 0, 0},       {20, 5, 45},     {60, 10, 80},
        {130, 20, 110},  {220, 60, 130},                   // 0 floor, 1..4 sky
        {120, 20, 140},  {255, 90, 220},  {10, 5, 20},     // 5, 6 grid; 7 shadow
        {30, 50, 140},   {120, 160, 230}, {240, 245, 255}, // 8..10 chrome blue
        {80, 40, 20},    {210, 130, 50},  {255, 225, 130}, // 11..13 chrome gold
        {120, 230, 255}, {255, 255, 255},                  // 14 caption, 15 stars
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    const int horizon = height * 62 / 100;
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = static_cast<double>(y) / horizon;
            canvas.set(x, y, index_of(1 + dither(t * t * 3.6, x, y, 4)));
        }
    }
    // Stars stay in the upper half of the sky, clear of the glow near the horizon.
    scatter_stars(canvas, 41, 160, horizon / 2, 15);
    grid_floor(canvas, horizon, 0, 5, 6);
    // Integer division: 640 gives 9, and a width under 70 would give 0.
    const int block_width = width / 70;
    // Makes each block 1.4 times as tall as it is wide on screen, then rounds to whole rows. A
    // block 9 wide gives 12.6, so 13 rows with square pixels.
    const int block_height = std::max(1, static_cast<int>(block_width * 1.4 / pixel_aspect + 0.5));
    const int name_x = (width - text_width(product, block_width)) / 2;
    chrome_text(canvas, product, name_x, height / 10, block_width, block_height, 8, 7);
    const int caption_block = std::max(1, width / 200);
    const std::string_view caption = "PICTURE VIEWER";
    // The letters are 7 blocks tall, so the caption starts two blocks below the name.
    draw_text_shadowed(canvas, caption, (width - text_width(caption, caption_block)) / 2,
                       height / 10 + block_height * 7 + block_height * 2, caption_block,
                       std::max(1, static_cast<int>(caption_block * 1.4 / pixel_aspect + 0.5)), 14,
                       7, 1);
    return canvas;
}

// The name, its bars and its reflection are all placed from name_y and the 7-block letter height.
// The reflection copies the letters from the canvas, so the name must be drawn before it.
Canvas title_chrome(int width, int height, double pixel_aspect) {
    const std::vector<Rgb> palette{
        {0, 0, 10},      {5, 10, 40},     {15, 25, 80},    {30, 50, 120}, // 0..3 night
        {60, 90, 170},   {100, 130, 200}, {10, 5, 20},                    // 4, 5 bars; 6 shadow
        {170, 200, 255},                                                  // 7 stars
        {30, 50, 140},   {120, 160, 230}, {240, 245, 255},                // 8..10 chrome blue
        {80, 40, 20},    {210, 130, 50},  {255, 225, 130},                // 11..13 chrome gold
        {255, 180, 90},  {255, 255, 255},                                 // 14 caption, 15 glints
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // 0 at 45% of the height, rising to about 0.82 at the top and just under 1 at the
            // bottom, so a lighter band lies behind the name and the edges go dark.
            const double d = std::abs(y - height * 0.45) / (height * 0.55);
            canvas.set(x, y, index_of(dither((1 - d) * 3.4, x, y, 4)));
        }
    }
    scatter_stars(canvas, 77, 120, height, 7);
    const int block_width = width / 70;
    const int block_height = static_cast<int>(block_width * 1.5 / pixel_aspect + 0.5);
    const int name_width = text_width(product, block_width);
    const int name_x = (width - name_width) / 2;
    const int name_y = height * 30 / 100;
    // Bars above and below the name.
    for (int i = 0; i < 3; ++i) {
        // Three bars of 2 rows, 4 apart. The inset shrinks from 24 to 0, so both stacks widen
        // downwards, and their two colours alternate in opposite order.
        const int top = name_y - 14 + i * 4;
        const int bottom = name_y + block_height * 7 + 6 + i * 4;
        const int inset = (2 - i) * 12;
        fill_rect(canvas, name_x + inset, top, name_x + name_width - inset, top + 2,
                  index_of(4 + i % 2));
        fill_rect(canvas, name_x + inset, bottom, name_x + name_width - inset, bottom + 2,
                  index_of(5 - i % 2));
    }
    chrome_text(canvas, product, name_x, name_y, block_width, block_height, 8, 6);
    // Its reflection, squashed and fading into the dark.
    const int mirror_top = name_y + block_height * 7 + 20;
    for (int y = 0; y < block_height * 4; ++y) {
        // Reads upwards from the last letter row, 7 source rows for every 4 written, so the full
        // letter height fits into 4 blocks.
        const int source = name_y + block_height * 7 - 1 - y * 7 / 4;
        for (int x = 0; x < width; ++x) {
            const int c = canvas.at(x, source);
            // Copies only the chrome entries, which leaves out bars, stars and the shadow. The
            // threshold climbs from 0.2 to almost 1, so about 80% of the pixels survive at the top
            // and nearly none at the bottom.
            if (c >= 8 && c <= 13 && bayer(x, y) > 0.2 + 0.8 * y / (block_height * 4.0)) {
                canvas.set(x, mirror_top + y, index_of(c <= 10 ? 3 : 4));
            }
        }
    }
    // The glints come after the reflection. Drawn earlier, they would replace letter pixels with
    // entry 15, which the copy skips, and leave holes in the mirror image.
    fill_star(canvas, name_x + block_width * 2, name_y, 5, 4, 15);
    fill_star(canvas, name_x + name_width - block_width, name_y + block_height * 6, 4, 4, 15);
    const std::string_view caption = "PICTURE VIEWER";
    draw_text_shadowed(canvas, caption, (width - text_width(caption, 1)) / 2, height * 84 / 100, 1,
                       1, 14, 6, 1);
    return canvas;
}

// Draws the sky, stars, sun and mountains down to the horizon, then the grid floor, and the
// outlined name last so nothing covers it.
Canvas title_retro_sun(int width, int height, double pixel_aspect) {
    const std::vector<Rgb> palette{
        {20, 0, 40},     {40, 10, 90},    {100, 20, 130}, {190, 40, 140}, // 0..3 sky
        {255, 90, 120},  {255, 150, 80},  {255, 220, 90},                 // 4..6 sun
        {10, 0, 25},     {200, 40, 200},  {90, 230, 255},                 // 7 ground, 8, 9 grid
        {30, 0, 50},     {255, 240, 255},                                 // 10 letters, 11 outline
        {255, 120, 200}, {255, 255, 255},                                 // 12 caption, 13 stars
        {60, 10, 70},    {120, 30, 100},                                  // 14, 15 mountains
    };
    Canvas canvas(width, height, pixel_aspect, palette);
    const int horizon = height * 64 / 100;
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < width; ++x) {
            canvas.set(
                x, y,
                index_of(dither(std::pow(static_cast<double>(y) / horizon, 1.2) * 3.9, x, y, 4)));
        }
    }
    scatter_stars(canvas, 5, 70, horizon / 2, 13);
    // The striped sun sitting on the horizon.
    const double sun_x = width / 2.0;
    const double sun_r = width * 0.25;
    // The centre sits a quarter radius above the horizon and the loop stops there, so the disc is
    // cut off at t of about 0.625.
    const double sun_y = horizon - sun_r * 0.25 / pixel_aspect;
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < width; ++x) {
            const double v = (y + 0.5 - sun_y) * pixel_aspect;
            if (std::hypot(x + 0.5 - sun_x, v) > sun_r) {
                continue;
            }
            const double t = (v / sun_r + 1) / 2; // 0 top, 1 bottom
            // Position within a stripe, from 0 to just under 1. The period is 8 pixel widths,
            // converted to rows.
            const double stripe = std::fmod(y, 8.0 / pixel_aspect) / (8.0 / pixel_aspect);
            // The gaps start at 30% of the way down and widen: near the horizon, where t is about
            // 0.62, they take about half of each stripe. Skipped pixels keep the sky already
            // painted.
            if (t > 0.3 && stripe < (t - 0.3) * 1.6) {
                continue;
            }
            // Counts down from entry 6, so the sun is yellow at the top and turns orange and then
            // pink lower down.
            canvas.set(x, y, index_of(6 - dither(t * 2, x, y, 3)));
        }
    }
    // Mountains on both sides of the sun.
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        // The comparison counts as 0 or 1 and flattens the middle 40% of the width, where the sun
        // stands. The nearer range below leaves the middle 60% free. A height of 0 starts the loop
        // at the horizon, so nothing is painted.
        const double far =
            height * (0.07 + 0.06 * std::abs(std::sin(u * 9))) * (std::abs(u - 0.5) > 0.2);
        const double near =
            height * 0.05 * std::abs(std::sin(u * 15 + 1)) * (std::abs(u - 0.5) > 0.3);
        for (int y = static_cast<int>(horizon - far); y < horizon; ++y) {
            canvas.set(x, y, 15);
        }
        // Runs after the far range so that the nearer, darker slopes cover it.
        for (int y = static_cast<int>(horizon - near); y < horizon; ++y) {
            canvas.set(x, y, 14);
        }
    }
    grid_floor(canvas, horizon, 7, 8, 9);
    const int block_width = width / 70;
    const int block_height = static_cast<int>(block_width * 1.6 / pixel_aspect + 0.5);
    const int name_x = (width - text_width(product, block_width)) / 2;
    const int name_y = height * 12 / 100;
    // Draws the name at all nine offsets of up to one pixel, which thickens it by one pixel on
    // every side.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            draw_text(product, name_x + dx, name_y + dy, block_width, block_height,
                      [&](int px, int py, double, double) { canvas.set(px, py, 11); });
        }
    }
    // Must follow the loop above: filling the unshifted letters leaves only the one-pixel rim in
    // the outline colour.
    draw_text(product, name_x, name_y, block_width, block_height,
              [&](int px, int py, double, double) { canvas.set(px, py, 10); });
    const std::string_view caption = "PICTURE VIEWER";
    draw_text_shadowed(canvas, caption, (width - text_width(caption, 1)) / 2, height * 88 / 100, 1,
                       1, 12, 7, 1);
    return canvas;
}

} // namespace tools::demogen
