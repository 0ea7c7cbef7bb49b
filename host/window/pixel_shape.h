#pragma once

namespace host {

// A pixel's width to its height, in lowest terms.
struct PixelAspect {
    int width = 1;
    int height = 1;
    friend constexpr bool operator==(PixelAspect, PixelAspect) = default;
};

// Where the picture goes inside the window, in output pixels.
struct DisplayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(DisplayRect, DisplayRect) = default;
};

// A PC monitor shows every mode on the same 4:3 tube, so a mode's pixels take the
// shape that fills it: 5:6 at 320 x 200, 5:12 at 640 x 200, 35:48 at 640 x 350.
PixelAspect pixel_aspect(int frame_width, int frame_height);

// The largest 4:3 rectangle that fits the output, centred (black bars around it).
DisplayRect fit_four_by_three(int output_width, int output_height);

} // namespace host
