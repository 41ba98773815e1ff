/*
 * Checks that fill_box lights every pixel between two opposite corners, both included, and clips
 * the box to the framebuffer. Each case draws into a fresh 8x6 framebuffer and compares it with a
 * picture in text.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "core/framebuffer.h"
#include "core/raster.h"
#include "pixel_picture.h"
#include "raster_test_support.h"

namespace test {
namespace {

TEST(RasterBox, fills_between_the_corners_in_any_order) {
    std::string const expected = picture_rows({
        "........",
        ".1111...",
        ".1111...",
        ".1111...",
        "........",
        "........",
    });
    // Entries i and 3 - i are diagonally opposite, so the loop names the same box from all four
    // corners. 4.4 and 3.4 round to 4 and 3, which lights columns 1 to 4 and rows 1 to 3.
    Point const corners[4] = {{1, 1}, {4.4F, 1}, {1, 3.4F}, {4.4F, 3.4F}};
    for (int first = 0; first < 4; ++first) {
        Framebuffer fb(8, 6);
        runtime::fill_box(fb, corners[first], corners[3 - first], Ink);
        EXPECT_EQ(pixel_picture(fb), expected) << "corner " << first;
    }
}

TEST(RasterBox, clips_to_the_area) {
    struct BoxCase {
        char const* name;
        Point a;
        Point b;
        std::string picture;
    };
    // Corners such as FLT_MAX and -1e30 fit no integer type, and converting them unclamped would
    // be undefined behaviour. The box from (5, -3) to (12, 1) keeps only columns 5 to 7 and rows 0
    // and 1.
    std::vector<BoxCase> const cases = {
        {"over the top right",
         {5, -3},
         {12, 1},
         picture_rows({
             ".....111",
             ".....111",
             "........",
             "........",
             "........",
             "........",
         })},
        {"covering everything",
         {-FLT_MAX, FLT_MAX},
         {FLT_MAX, -FLT_MAX},
         picture_rows({
             "11111111",
             "11111111",
             "11111111",
             "11111111",
             "11111111",
             "11111111",
         })},
        {"bottom rows to far left",
         {-1e30F, 4},
         {2, 9},
         picture_rows({
             "........",
             "........",
             "........",
             "........",
             "111.....",
             "111.....",
         })},
        {"left of the area", {-5, 0}, {-1, 5}, Empty8x6},
        {"below the area", {0, 6}, {7, FLT_MAX}, Empty8x6},
    };
    for (BoxCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(8, 6);
        runtime::fill_box(fb, c.a, c.b, Ink);
        EXPECT_EQ(pixel_picture(fb), c.picture);
    }
}

}  // namespace
}  // namespace test
