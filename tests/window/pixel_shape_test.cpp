/*
 * Checks the two sums behind a 4:3 picture: the shape of one pixel in a given mode, and the
 * rectangle the picture takes in a window. Table rows give exact results, and a general rule is
 * then tested on each row.
 */
#include "host/window/pixel_shape.h"

#include <gtest/gtest.h>

namespace host {
namespace {

struct AspectCase {
    int width, height;
    PixelAspect expected;
};

// A pixel is 4h : 3w in lowest terms, so 320x200 gives 800:960 = 5:6. Zero width gives 1:1.
TEST(Aspect, ModesTakeTheShapeThatFillsAFourByThreeScreen) {
    const AspectCase cases[] = {
        {320, 200, {5, 6}},
        {640, 200, {5, 12}},
        {640, 350, {35, 48}},
        {640, 480, {1, 1}},
        {640, 400, {5, 6}},
        {720, 400, {20, 27}},
        {752, 697, {697, 564}}, // any size at all: 4 h :
                                // 3 w in lowest terms
        {0, 200, {1, 1}},
    };
    for (const AspectCase& c : cases) {
        PixelAspect a = pixel_aspect(c.width, c.height);
        EXPECT_EQ(a, c.expected) << c.width << "x" << c.height << " gave " << a.width << ":"
                                 << a.height;
        // The whole picture is then 4:3.
        if (c.width > 0) {
            // For 320x200 both sides are 4800.
            EXPECT_EQ(int64_t(c.width) * a.width * 3, int64_t(c.height) * a.height * 4);
        }
    }
}

struct FitCase {
    int width, height;
    DisplayRect expected;
};

// Divisions round down: 101 wide gives 75 high, and the 25 rows left put the top at 12.
TEST(Aspect, PictureFillsTheLargestCentredFourByThreeRectangle) {
    const FitCase cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {960, 720, {0, 0, 960, 720}},
        {800, 480, {80, 0, 640, 480}},
        {640, 600, {0, 60, 640, 480}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {101, 100, {0, 12, 101, 75}},
        {1, 1, {0, 0, 1, 0}},
        {0, 480, {0, 0, 0, 0}},
    };
    for (const FitCase& c : cases) {
        DisplayRect r = fit_four_by_three(c.width, c.height);
        EXPECT_EQ(r, c.expected) << c.width << "x" << c.height << " gave " << r.x << "," << r.y
                                 << " " << r.width << "x" << r.height;
        // Rounding must not push the picture past the window.
        EXPECT_LE(r.x + r.width, c.width);
        EXPECT_LE(r.y + r.height, c.height);
    }
}

} // namespace
} // namespace host
