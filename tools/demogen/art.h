#pragma once

// The procedural pictures of the demo drive. Each takes the size and the shape of a pixel on
// the screen that shows it, and returns its canvas with a palette that suits it.

#include "tools/demogen/canvas.h"

#include <cstdint>
#include <vector>

namespace tools::demogen {

// Pattern and fractal art.
Canvas plasma(int width, int height, double pixel_aspect);
Canvas mandelbrot(int width, int height, double pixel_aspect);
Canvas seahorse_valley(int width, int height, double pixel_aspect);
Canvas julia_ice(int width, int height, double pixel_aspect);
Canvas julia_spiral(int width, int height, double pixel_aspect);
Canvas rings(int width, int height, double pixel_aspect);
// 32 colours, arranged so that the low four planes alone still show the picture in 16.
Canvas aurora(int width, int height, double pixel_aspect);

// Scenes.
Canvas sunset(int width, int height, double pixel_aspect);
Canvas chequered_floor(int width, int height, double pixel_aspect);
Canvas ringed_planet(int width, int height, double pixel_aspect);
Canvas mountain_vista(int width, int height, double pixel_aspect);
Canvas desert_panorama(int width, int height, double pixel_aspect);
Canvas rainbow(int width, int height, double pixel_aspect);
// Drawn for the 16 colours a card shows before a palette is loaded.
Canvas test_card(int width, int height, double pixel_aspect);
// Bubbles over a gradient; `mask` gets one byte per pixel, non-zero inside the bubbles.
Canvas bubbles(int width, int height, double pixel_aspect, std::vector<std::uint8_t>& mask);

// Animation: frame `frame` of a loop of `frames` that plays round without a jump.
// A planet and its moon circling the sun.
Canvas orbit_frame(int width, int height, double pixel_aspect, int frame, int frames);
// Rings from two stones running outwards over the water.
Canvas ripple_frame(int width, int height, double pixel_aspect, int frame, int frames);
// A tall fish tank: sky and swell at the top, a chest in the sand at the bottom.
Canvas tank_frame(int width, int height, double pixel_aspect, int frame, int frames);

// The product name.
Canvas name_banner(int width, int height, double pixel_aspect);
Canvas title_chrome(int width, int height, double pixel_aspect);
Canvas title_retro_sun(int width, int height, double pixel_aspect);

// The desktop icon, 48 x 48 square pixels; colour 0 is the transparent background.
Canvas program_icon();

} // namespace tools::demogen
