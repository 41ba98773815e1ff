/*
 * Checks line drawing against hand-drawn pictures, a plain unclipped reference walk, crops of
 * larger framebuffers and, for huge coordinates, the geometry of the true line. The area is 8 by 6
 * pixels in all but the last test, which measures distances on a larger one. Two rules run through
 * the tests: swapping the ends changes nothing, and clipping must not shift the pixels that stay
 * visible.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/framebuffer.h"
#include "core/raster.h"
#include "pixel_picture.h"
#include "raster_test_support.h"

namespace test {
namespace {

// The line's definition, walked over every step with no clipping: ordered
// along the major axis, offset (k|d| / D) rounded with ties away from the
// first end.
void reference_line(Framebuffer& fb, Point a, Point b) {
    std::int64_t x0 = pixel_of(a.x);
    std::int64_t y0 = pixel_of(a.y);
    std::int64_t x1 = pixel_of(b.x);
    std::int64_t y1 = pixel_of(b.y);
    // Equal deltas count as x-major, so a perfect diagonal is walked by columns.
    bool const x_major = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Ordering the ends first makes both directions walk the same steps, so ties fall on the same
    // pixels whichever end is given first.
    if ((x_major && x1 < x0) || (!x_major && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    std::int64_t const major_delta = x_major ? x1 - x0 : y1 - y0;
    std::int64_t const minor_delta = x_major ? y1 - y0 : x1 - x0;
    for (std::int64_t k = 0; k <= major_delta; ++k) {
        std::int64_t offset = 0;
        // Both deltas are zero when the major one is, so a single point skips the division and is
        // plotted once, at k = 0.
        if (major_delta > 0) {
            // Adding half the divisor turns integer division into rounding. For (0,0) to (4,1), k
            // = 1 gives (2 + 4) / 8 = 0 and k = 2 gives (4 + 4) / 8 = 1, so the tie moves on to
            // the next row.
            offset = (2 * k * std::llabs(minor_delta) + major_delta) / (2 * major_delta);
        }
        // The sign goes on after the division, which keeps ties away from the first end in both
        // directions. From (0,3) to (4,2), k = 2 gives offset -1 and so row 2.
        if (minor_delta < 0) {
            offset = -offset;
        }
        if (x_major) {
            plot_if_inside(fb, x0 + k, y0 + offset);
        } else {
            plot_if_inside(fb, x0 + offset, y0 + k);
        }
    }
}

std::string line_picture(int width, int height, Point a, Point b) {
    Framebuffer fb(width, height);
    runtime::draw_line(fb, a, b, Ink);
    return pixel_picture(fb);
}

struct LineCase {
    char const* name;
    Point a;
    Point b;
    std::string picture;
};

// Each case's line lights exactly its picture, drawn from a to b and from b
// to a.
void expect_pictures_either_way(std::vector<LineCase> const& cases) {
    for (LineCase const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_picture(8, 6, c.a, c.b), c.picture);
        EXPECT_EQ(line_picture(8, 6, c.b, c.a), c.picture);
    }
}

// The diagonal from the top left corner, and the line of slope 1/2 from it.
std::string const Diagonal = picture_rows({
    "1.......",
    ".1......",
    "..1.....",
    "...1....",
    "....1...",
    ".....1..",
});
// Each odd x is a tie here: x = 1 has offset 1/2 and lands on row 1, x = 3 has 3/2 and lands on
// row 2. An error of one step in a clipped start would therefore show at once.
std::string const HalfSlope = picture_rows({
    "1.......",
    ".11.....",
    "...11...",
    ".....11.",
    ".......1",
    "........",
});

// Fractional ends are rounded to pixels before the line is walked. The horizontal span runs from
// 1.4 to 5.6, which name columns 1 and 6, and both ends of the single point name (3,3).
TEST(RasterLine, lights_the_pixels_of_its_rule) {
    expect_pictures_either_way({
        {"short shallow",
         {1, 1},
         {6, 3},
         picture_rows({
             "........",
             ".11.....",
             "...11...",
             ".....11.",
             "........",
             "........",
         })},
        {"horizontal span",
         {1.4F, 2},
         {5.6F, 2.2F},
         picture_rows({
             "........",
             "........",
             ".111111.",
             "........",
             "........",
             "........",
         })},
        {"vertical",
         {6, 0},
         {6, 4},
         picture_rows({
             "......1.",
             "......1.",
             "......1.",
             "......1.",
             "......1.",
             "........",
         })},
        {"single point",
         {3, 3},
         {3.4F, 2.6F},
         picture_rows({
             "........",
             "........",
             "........",
             "...1....",
             "........",
             "........",
         })},
        {"diagonal",
         {0, 5},
         {5, 0},
         picture_rows({
             ".....1..",
             "....1...",
             "...1....",
             "..1.....",
             ".1......",
             "1.......",
         })},
        // offset 1/2 at x = 2 rounds away from the left end's row
        {"x-major tie",
         {4, 1},
         {0, 0},
         picture_rows({
             "11......",
             "..111...",
             "........",
             "........",
             "........",
             "........",
         })},
        {"x-major tie going up",
         {0, 3},
         {4, 2},
         picture_rows({
             "........",
             "........",
             "..111...",
             "11......",
             "........",
             "........",
         })},
        // offset 1/2 at y = 2 rounds away from the top end's column
        {"y-major tie",
         {2, 4},
         {1, 0},
         picture_rows({
             ".1......",
             ".1......",
             "..1.....",
             "..1.....",
             "..1.....",
             "........",
         })},
        {"y-major tie leaning left",
         {3, 0},
         {2, 4},
         picture_rows({
             "...1....",
             "...1....",
             "..1.....",
             "..1.....",
             "..1.....",
             "........",
         })},
    });
}

TEST(RasterLine, reads_the_same_from_either_end) {
    // The fixed seed starts the generator in the same state on each run, so a failing line can be
    // met again.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 500; ++round) {
        Point const a{random_quarter(rng, -3, 11), random_quarter(rng, -3, 9)};
        Point const b{random_quarter(rng, -3, 11), random_quarter(rng, -3, 9)};
        SCOPED_TRACE(testing::Message()
                     << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")");
        EXPECT_EQ(line_picture(8, 6, a, b), line_picture(8, 6, b, a));
    }
}

TEST(RasterLine, clipped_line_is_the_visible_part_of_the_same_line) {
    // The small framebuffer sits at (20, 15) inside the big one.
    struct Crossing {
        Point a;
        Point b;
    };
    // The line from (-6,0) to (0,-6) shows nothing although its bounding box reaches pixel (0,0),
    // so a test of the box alone is not enough to decide what is visible.
    std::vector<Crossing> const crossings = {
        {{-9, -3}, {14, 8}},    {{10, -7}, {-4, 12}}, {{-20, 2.5F}, {30, 3.5F}},
        {{3, -11}, {4.5F, 19}}, {{-1, -1}, {8, 6}},   {{7.5F, 9}, {-2, -4}},
        {{-6, 0}, {0, -6}},     {{-3, 7}, {9, 5}},
    };
    for (Crossing const& crossing : crossings) {
        SCOPED_TRACE(testing::Message() << "(" << crossing.a.x << "," << crossing.a.y << ")-("
                                        << crossing.b.x << "," << crossing.b.y << ")");
        Framebuffer big(48, 36);
        // Whole-pixel shifts keep the rounding the same: 2.5 names row 3, and 2.5 + 15 names row
        // 18, which is row 3 of the window.
        runtime::draw_line(big, {crossing.a.x + 20, crossing.a.y + 15},
                           {crossing.b.x + 20, crossing.b.y + 15}, Ink);
        EXPECT_EQ(line_picture(8, 6, crossing.a, crossing.b),
                  pixel_picture_window(big, 20, 15, 8, 6));
    }
}

TEST(RasterLine, far_end_point_gives_the_exact_visible_part) {
    // All three lines have slope 1/2 from the origin, so the distant end must not change the
    // visible pixels. Clipping has to keep the original deltas; a new line drawn from rounded clip
    // points could place the ties differently.
    EXPECT_EQ(line_picture(8, 6, {0, 0}, {1e6F, 5e5F}), HalfSlope);
    EXPECT_EQ(line_picture(8, 6, {1e6F, 5e5F}, {0, 0}), HalfSlope);
    EXPECT_EQ(line_picture(8, 6, {0, 0}, {8, 4}), HalfSlope);

    // Lines whose visible part lies deep inside their range of steps.
    std::vector<std::pair<Point, Point>> const far_lines = {
        {{3, -1e6F}, {5, 1e6F}},
        {{-1e6F, 2}, {1e6F + 7, 4}},
        {{-999999.5F, -333331}, {1000002, 333336}},
        {{4.5F, 1e6F}, {2, -1e6F}},
    };
    for (auto const& [a, b] : far_lines) {
        SCOPED_TRACE(testing::Message()
                     << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")");
        Framebuffer expected(8, 6);
        // The reference takes about two million steps for each of these lines, which is still
        // affordable and leaves no clipping to get wrong.
        reference_line(expected, a, b);
        EXPECT_EQ(line_picture(8, 6, a, b), pixel_picture(expected));
        // Two empty pictures would also be equal, so the line must really cross the area.
        EXPECT_NE(pixel_picture(expected), Empty8x6);
    }
}

// FLT_MAX is far above what a 64-bit integer holds, so reference_line cannot serve here and
// pictures take its place. Halving FLT_MAX is exact, which keeps the slope at exactly 1/2 and the
// picture at HalfSlope.
TEST(RasterLine, end_points_near_float_max_give_the_visible_part) {
    expect_pictures_either_way({
        {"diagonal to the far corner", {0, 0}, {FLT_MAX, FLT_MAX}, Diagonal},
        {"diagonal through both far corners", {-FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}, Diagonal},
        {"half slope", {FLT_MAX, FLT_MAX / 2}, {0, 0}, HalfSlope},
        {"row across",
         {-FLT_MAX, 2},
         {FLT_MAX, 2},
         picture_rows({
             "........",
             "........",
             "11111111",
             "........",
             "........",
             "........",
         })},
        {"row from inside",
         {3, 4},
         {FLT_MAX, 4},
         picture_rows({
             "........",
             "........",
             "........",
             "........",
             "...11111",
             "........",
         })},
        {"column across",
         {5, FLT_MAX},
         {5, -FLT_MAX},
         picture_rows({
             ".....1..",
             ".....1..",
             ".....1..",
             ".....1..",
             ".....1..",
             ".....1..",
         })},
        {"row below the area", {-FLT_MAX, 6}, {FLT_MAX, 6}, Empty8x6},
        {"wholly far away", {FLT_MAX, 0}, {FLT_MAX, FLT_MAX}, Empty8x6},
        {"far beyond on both ends, missing",
         {-FLT_MAX, -FLT_MAX},
         {FLT_MAX, -FLT_MAX / 2},
         Empty8x6},
    });
}

TEST(RasterLine, lines_beyond_the_exact_range_stay_within_a_pixel) {
    // End points far beyond 2^60 on either side of a point near the area: the
    // line is moved onto a nearer square, so it may differ from the exact one
    // by a pixel, but it must follow the true line and stay connected.
    std::mt19937 rng(7);
    constexpr int Width = 40;
    constexpr int Height = 30;
    constexpr float Reaches[] = {1e19F, 1e30F, FLT_MAX / 2};
    int checked_lines = 0;
    for (int round = 0; round < 300; ++round) {
        double const angle = static_cast<double>(rng() % 100000) / 100000.0 * 6.283185307179586;
        double const ux = std::cos(angle);
        double const uy = std::sin(angle);
        // The major axis is chosen below from the unrounded direction. Close to a diagonal, the
        // rounded end points could favour the other axis, and the count of one pixel per column or
        // row would no longer apply.
        if (std::abs(std::abs(ux) - std::abs(uy)) < 0.02) {
            continue;  // near-diagonal: either axis may end up major
        }
        float const reach = Reaches[round % 3];
        // The larger end coordinates cannot keep this point: near 1e19 neighbouring floats are
        // about 1e12 apart. The checks below therefore take the true line from a and b and not
        // from this point.
        double const qx = 5 + static_cast<double>(rng() % 3000) / 100.0;
        double const qy = 5 + static_cast<double>(rng() % 2000) / 100.0;
        Point const a{static_cast<float>(qx - reach * ux), static_cast<float>(qy - reach * uy)};
        Point const b{static_cast<float>(qx + reach * ux), static_cast<float>(qy + reach * uy)};
        SCOPED_TRACE(testing::Message()
                     << "(" << a.x << "," << a.y << ")-(" << b.x << "," << b.y << ")");
        Framebuffer fb(Width, Height);
        runtime::draw_line(fb, a, b, Ink);

        // The true line through the float end points: x dy - y dx = a x b,
        // evaluated in long double, where float products are exact.
        long double const dx = static_cast<long double>(b.x) - a.x;
        long double const dy = static_cast<long double>(b.y) - a.y;
        long double const cross =
            static_cast<long double>(a.x) * b.y - static_cast<long double>(a.y) * b.x;
        long double const length = std::sqrt(dx * dx + dy * dy);
        // The division below is by the delta of the major axis, which is huge here and never zero.
        bool const x_major = std::abs(ux) > std::abs(uy);
        for (int major = 0; major < (x_major ? Width : Height); ++major) {
            // Where the true line crosses this column (or row).
            long double const minor =
                x_major ? (major * dy - cross) / dx : (major * dx + cross) / dy;
            int lit_here = 0;
            for (int other = 0; other < (x_major ? Height : Width); ++other) {
                int const x = x_major ? major : other;
                int const y = x_major ? other : major;
                if (fb.at(x, y) == 0) {
                    continue;
                }
                ++lit_here;
                // Perpendicular distance from the true line. The limit allows half a pixel for
                // rounding and one more for the moved line.
                long double const distance = std::abs(x * dy - y * dx - cross) / length;
                EXPECT_LE(distance, 1.5L) << "pixel " << x << "," << y;
            }
            // Two pixels of margin at each edge keep a line that is off by one inside the area.
            // With Height 30, rows 2 to 27 are checked; nearer the edge a column may rightly have
            // no lit pixel. One pixel in each column or row means no gaps and no doubled steps.
            if (minor >= 2 && minor <= (x_major ? Height : Width) - 3) {
                EXPECT_EQ(lit_here, 1) << "at " << major;
            }
        }
        ++checked_lines;
    }
    // Skipped rounds check nothing, so this makes sure that enough lines got through.
    EXPECT_GT(checked_lines, 200);
}

}  // namespace
}  // namespace test
