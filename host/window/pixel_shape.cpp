/*
 * Works out in whole numbers the pixel shape that fills a 4:3 screen, and the place of such a
 * picture in an output.
 */
#include "host/window/pixel_shape.h"

#include <numeric>

namespace host {

PixelAspect pixel_aspect(int frame_width, int frame_height) {
    if (frame_width <= 0 || frame_height <= 0)
        return {};
    // (4 / 3) / (width / height) = 4 height : 3 width.
    int w = 4 * frame_height;
    int h = 3 * frame_width;
    // For 320 x 200, 800 and 960 share the divisor 160, leaving 5:6.
    int g = std::gcd(w, h);
    return {w / g, h / g};
}

DisplayRect fit_four_by_three(int output_width, int output_height) {
    if (output_width <= 0 || output_height <= 0)
        return {};
    // Full width is tried first; 1920 x 1080 would need height 1440, so it becomes 1440 x 1080 at
    // x = 240.
    int width = output_width;
    int height = output_width * 3 / 4;
    if (height > output_height) {
        height = output_height;
        width = output_height * 4 / 3;
    }
    return {(output_width - width) / 2, (output_height - height) / 2, width, height};
}

} // namespace host
