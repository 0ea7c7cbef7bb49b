// The program's icon: a 48 x 48 monitor showing a lit ball over a sunset, in 16 colours.

#include "tools/demogen/art.h"

namespace tools::demogen {

Canvas program_icon() {
    std::vector<Rgb> palette{{0, 0, 0}}; // 0 transparent background
    palette.push_back({40, 40, 48});     // 1 case shadow
    palette.push_back({150, 150, 160});  // 2 case
    palette.push_back({210, 210, 220});  // 3 case highlight
    for (const Rgb& c : ramp({{30, 20, 90}, {200, 60, 110}, {255, 180, 70}}, 5)) {
        palette.push_back(c); // 4..8 the sky
    }
    for (const Rgb& c : ramp({{20, 40, 120}, {80, 170, 255}, {240, 250, 255}}, 6)) {
        palette.push_back(c); // 9..14 the ball, dark to bright
    }
    palette.push_back({255, 200, 40}); // 15 the power light
    Canvas canvas(48, 48, 1.0, palette);

    fill_rect(canvas, 2, 4, 46, 38, 1);
    fill_rect(canvas, 2, 4, 45, 37, 2);
    fill_rect(canvas, 2, 4, 45, 5, 3);
    fill_rect(canvas, 2, 4, 3, 37, 3);
    // The screen: a dithered evening sky.
    for (int y = 7; y < 32; ++y) {
        for (int x = 6; x < 42; ++x) {
            canvas.set(x, y, static_cast<std::uint8_t>(4 + dither((y - 7) / 25.0 * 4, x, y, 5)));
        }
    }
    fill_sphere(canvas, 24, 19, 9, 9, 6);
    fill_rect(canvas, 38, 33, 41, 35, 15);
    // The stand.
    fill_rect(canvas, 20, 38, 28, 42, 2);
    fill_rect(canvas, 12, 42, 36, 45, 2);
    fill_rect(canvas, 12, 44, 36, 45, 1);
    return canvas;
}

} // namespace tools::demogen
