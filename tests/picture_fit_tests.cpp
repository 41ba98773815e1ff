#ifdef LOCUS_HAVE_SDL2

#include "sdl2/picture_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using runtime::sdl2::fit_picture;
using runtime::sdl2::PictureRect;

TEST(PictureFit, fits_at_the_largest_whole_factor_centred_or_smoothly_below_1x) {
    struct Case {
        int width_px;
        int height_px;
        PictureRect expected;
    };
    Case const cases[] = {
        {640, 430, {0, 0, 640, 430, false}},
        // Wider than 2x but not tall enough for it: 1x, centred both ways.
        {1279, 900, {319, 235, 640, 430, false}},
        {1280, 860, {0, 0, 1280, 860, false}},
        // Full HD: 2x with bars on all four sides.
        {1920, 1080, {320, 110, 1280, 860, false}},
        // Tall and narrow: the width decides.
        {640, 1000, {0, 285, 640, 430, false}},
        {3840, 2160, {320, 5, 3200, 2150, false}},
        // Below 1x the picture keeps its proportions, scaled smoothly.
        {320, 430, {0, 107, 320, 215, true}},
        {639, 430, {0, 0, 639, 429, true}},
        {640, 215, {160, 0, 320, 215, true}},
        {1, 1, {0, 0, 1, 1, true}},
        // A minimised window has nothing to draw into.
        {0, 0, {0, 0, 0, 0, false}},
        {640, 0, {0, 0, 0, 0, false}},
    };
    for (auto const& c : cases) {
        auto const fit = fit_picture(c.width_px, c.height_px);
        SCOPED_TRACE(std::to_string(c.width_px) + "x" + std::to_string(c.height_px));
        EXPECT_EQ(fit.x_px, c.expected.x_px);
        EXPECT_EQ(fit.y_px, c.expected.y_px);
        EXPECT_EQ(fit.width_px, c.expected.width_px);
        EXPECT_EQ(fit.height_px, c.expected.height_px);
        EXPECT_EQ(fit.smooth, c.expected.smooth);
    }
}

TEST(PictureFit, default_scale_is_the_largest_that_fits_in_ninety_percent_of_the_display) {
    struct Case {
        int width_px;
        int height_px;
        int scale;
    };
    Case const cases[] = {
        {1920, 1040, 2},                                // 1728 x 936 usable: 2x is 1280 x 860
        {1366, 728, 1},                                 // 2x would need 955 px of height
        {1423, 956, 2},                                 // 90% is 1280.7 x 860.4: 2x just fits
        {1422, 956, 1},                                 // 90% of 1422 is 1279.8: 2x does not fit
        {3840, 2100, 4},                                // 3456 x 1890: the height allows 4x
        {7680, 4320, 9}, {800, 600, 1}, {320, 200, 1},  // never below 1
        {0, 0, 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(runtime::sdl2::default_scale(c.width_px, c.height_px), c.scale)
            << c.width_px << "x" << c.height_px;
    }
}

}  // namespace

#endif  // LOCUS_HAVE_SDL2
