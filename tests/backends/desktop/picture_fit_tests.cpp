#include "picture_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        EXPECT_EQ(runtime::desktop::default_scale(c.width_px, c.height_px), c.scale)
            << c.width_px << "x" << c.height_px;
    }
}

TEST(PictureFit, a_scale_that_does_not_fit_the_screen_becomes_the_largest_that_does) {
    struct Case {
        int requested;
        int width_px;
        int height_px;
        int scale;
    };
    Case const cases[] = {
        {9, 1600, 1000, 2},                        // 1920x1290 would be off the screen
        {2, 1600, 1000, 2},   {3, 1920, 1290, 3},  // exactly the usable area
        {3, 1920, 1289, 2},   {3, 1919, 1290, 2},
        {16, 7680, 4320, 10}, {1, 800, 400, 1},  // never below 1
        {4, 0, 0, 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(runtime::desktop::fitting_scale(c.requested, c.width_px, c.height_px), c.scale)
            << c.requested << " on " << c.width_px << "x" << c.height_px;
    }
}

}  // namespace
