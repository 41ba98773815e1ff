/*
 * Checks the framebuffer's change counting and the drawing of lines, boxes, circles and discs by
 * turning small framebuffers into text pictures and comparing them. The expected picture comes
 * from one of three sources: rows typed by hand, a slow reference shape that computes its points
 * without regard to the area and drops those outside, or a window cut from a larger drawing of the
 * same shape. Hand-typed rows pin down the rules and the cases too far away to walk step by step,
 * while the references and windows serve random and distant shapes. Random tests use fixed seeds,
 * so a failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/framebuffer.h"
#include "core/raster.h"
#include "pixel_picture.h"

namespace {

using locus_test::picture_rows;
using locus_test::pixel_picture;
using locus_test::pixel_picture_window;
using runtime::ColorIndex;
using runtime::Framebuffer;
using runtime::Point;

constexpr ColorIndex Ink = 1;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Widening to double before adding one half matters just below a tie: 0.49999997F + 0.5F is 1.0 in
// float, but the double sum stays under 1 and floors to 0. The cast is defined only while the
// result fits in 64 bits, so the references are given coordinates of a few million at most.
std::int64_t pixel_of(float v) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) + 0.5));
}

// The range test runs on the 64-bit values before they are narrowed to int. Narrowing first could
// wrap a distant coordinate back into the area and light a pixel the shape never touches.
void plot_if_inside(Framebuffer& fb, std::int64_t x, std::int64_t y) {
    if (x >= 0 && y >= 0 && x < fb.width() && y < fb.height()) {
        fb.plot(static_cast<int>(x), static_cast<int>(y), Ink);
    }
}

// The line's definition, walked over every step with no clipping: ordered
// along the major axis, offset (k|d| / D) rounded with ties away from the
// first end.
void reference_line(Framebuffer& fb, Point a, Point b) {
    // Both ends are rounded to pixels before anything else, so the line runs between whole pixels
    // and fractions of the end points have no further effect on its slope.
    std::int64_t x0 = pixel_of(a.x);
    std::int64_t y0 = pixel_of(a.y);
    std::int64_t x1 = pixel_of(b.x);
    std::int64_t y1 = pixel_of(b.y);
    // When both extents are equal, x counts as the major axis. A single point also takes this
    // branch, with both deltas 0.
    bool const x_major = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Swapping the ends so that the major coordinate grows makes the result independent of the
    // order of a and b. It also guarantees that major_delta below is not negative, which the loop
    // relies on.
    if ((x_major && x1 < x0) || (!x_major && y1 < y0)) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    std::int64_t const major_delta = x_major ? x1 - x0 : y1 - y0;
    std::int64_t const minor_delta = x_major ? y1 - y0 : x1 - x0;
    for (std::int64_t k = 0; k <= major_delta; ++k) {
        std::int64_t offset = 0;
        // A line of one pixel has major_delta 0. Skipping the division leaves offset 0, and the
        // single step k = 0 plots that pixel.
        if (major_delta > 0) {
            // Adding major_delta before dividing by twice its value rounds to nearest with halves
            // going up. From (0,0) to (4,1), k = 1 gives (2 + 4) / 8 = 0 and k = 2 gives (4 + 4) /
            // 8 = 1, so the tie at x = 2 already moves to row 1.
            offset = (2 * k * std::llabs(minor_delta) + major_delta) / (2 * major_delta);
        }
        // The sign is applied after rounding the magnitude, so a tie moves away from the first end
        // whichever way the line leans. From (0,3) to (4,2), k = 2 gives offset -1 and row 2.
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

// The textbook midpoint loop, every point of every octant, no clipping.
void reference_circle(Framebuffer& fb, Point centre, float radius) {
    std::int64_t const cx = pixel_of(centre.x);
    std::int64_t const cy = pixel_of(centre.y);
    std::int64_t const r = pixel_of(radius);
    // The test is on the rounded radius: -0.5 rounds to 0 and still draws the centre, while -0.51
    // rounds to -1 and draws nothing.
    if (r < 0) {
        return;
    }
    std::int64_t x = 0;
    std::int64_t y = r;
    // d tells whether the midpoint between the two candidate pixels of the next step lies inside
    // the circle. For r = 3 it starts at -2, and the loop visits (0,3), (1,3) and (2,2) before x
    // passes y.
    std::int64_t d = 1 - r;
    while (x <= y) {
        // One computed point yields eight by mirroring across both axes and the diagonal. On an
        // axis or on the diagonal some of them coincide, which does no harm because they write the
        // same ink.
        plot_if_inside(fb, cx + x, cy + y);
        plot_if_inside(fb, cx - x, cy + y);
        plot_if_inside(fb, cx + x, cy - y);
        plot_if_inside(fb, cx - x, cy - y);
        plot_if_inside(fb, cx + y, cy + x);
        plot_if_inside(fb, cx - y, cy + x);
        plot_if_inside(fb, cx + y, cy - x);
        plot_if_inside(fb, cx - y, cy - x);
        // A negative d keeps y, otherwise the step goes diagonally. Both updates of d use x and y
        // from before the step, so they must come ahead of --y and ++x. With r = 3 at (1,3), d is
        // 1 and becomes 1 - 4 + 5 = 2.
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    if (r == 0) {
        plot_if_inside(fb, cx, cy);
    }
}

// The disc's definition pixel by pixel; the squared distances here are small
// integers and r * r of a float is exact in double.
void reference_disc(Framebuffer& fb, Point centre, float radius) {
    // This must come before squaring, which would lose the sign. The radius is tested unrounded,
    // so -0.25 draws nothing here, whereas the circle rounds it to 0 and lights its centre.
    if (radius < 0) {
        return;
    }
    std::int64_t const cx = pixel_of(centre.x);
    std::int64_t const cy = pixel_of(centre.y);
    // Only the centre is rounded to a pixel; the radius keeps its fraction. That is why radius
    // 1.5, squared 2.25, takes in the diagonal neighbours at squared distance 2.
    double const squared_radius = static_cast<double>(radius) * static_cast<double>(radius);
    for (int y = 0; y < fb.height(); ++y) {
        for (int x = 0; x < fb.width(); ++x) {
            std::int64_t const dx = x - cx;
            std::int64_t const dy = y - cy;
            // The comparison is inclusive: a pixel whose distance equals the radius is lit, so
            // radius 0 still lights the centre.
            if (static_cast<double>(dx * dx + dy * dy) <= squared_radius) {
                fb.plot(x, y, Ink);
            }
        }
    }
}

// Each call draws on a fresh framebuffer, so pixels from an earlier line cannot hide a missing
// one.
std::string line_picture(int width, int height, Point a, Point b) {
    Framebuffer fb(width, height);
    runtime::draw_line(fb, a, b, Ink);
    return pixel_picture(fb);
}

// Counts pixels of any colour but 0, the cleared state. The disc tests use it as a second check
// beside the picture.
int lit_count(Framebuffer const& fb) {
    int count = 0;
    for (ColorIndex const pixel : fb.pixels()) {
        count += pixel != 0 ? 1 : 0;
    }
    return count;
}

std::string const Empty8x6 = picture_rows({
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
});

// A random multiple of 1/4 in [low, high]: exact in float after any shift
// by a whole number, and half of its values are rounding ties.
float random_quarter(std::mt19937& rng, int low, int high) {
    // The + 1 makes high reachable. For -3 to 11 the span is 57, so the remainder runs from 0 to
    // 56 and 56 / 4 = 14 gives exactly 11. high must not be below low, or the cast would turn a
    // negative span into a huge one.
    auto const span = static_cast<std::uint32_t>((high - low) * 4 + 1);
    return static_cast<float>(low) + static_cast<float>(rng() % span) / 4.0F;
}

TEST(Framebuffer, starts_cleared_and_counts_every_change) {
    Framebuffer fb(4, 3);
    EXPECT_EQ(pixel_picture(fb), picture_rows({"....", "....", "...."}));
    std::uint64_t const start = fb.generation();

    fb.plot(3, 2, 5);
    EXPECT_EQ(fb.generation(), start + 1);
    // The arguments are row, first column, last column and colour, with both columns included. Two
    // pixels are written but the counter moves by one, so it counts calls that change something,
    // not pixels.
    fb.fill_span(0, 1, 2, 12);
    EXPECT_EQ(fb.generation(), start + 2);
    EXPECT_EQ(pixel_picture(fb), picture_rows({".cc.", "....", "...5"}));

    // Clearing is a change like the others: the counter goes on rising and does not return to its
    // starting value.
    fb.clear();
    EXPECT_EQ(fb.generation(), start + 3);
    EXPECT_EQ(pixel_picture(fb), picture_rows({"....", "....", "...."}));
}

TEST(Framebuffer, writes_outside_the_area_change_nothing) {
    Framebuffer fb(4, 3);
    std::uint64_t const start = fb.generation();
    // These three points lie just past the left, right and bottom edges of the 4 by 3 area.
    fb.plot(-1, 0, 1);
    fb.plot(4, 0, 1);
    fb.plot(0, 3, 1);
    // A span can miss in three ways: its row is outside, its columns all lie beyond the right
    // edge, or its last column comes before its first. None of them may move the counter.
    fb.fill_span(-1, 0, 3, 1);
    fb.fill_span(1, 4, 9, 1);
    fb.fill_span(1, 2, 1, 1);
    EXPECT_EQ(fb.generation(), start);
    // A span that is partly outside is trimmed, not refused: columns -5 to 1 leave 0 and 1 of row
    // 1.
    fb.fill_span(1, -5, 1, 7);
    EXPECT_EQ(pixel_picture(fb), picture_rows({"....", "77..", "...."}));
}

// One picture serves both directions of a line, because the rule must not depend on which end is
// given first.
struct LineCase {
    char const* name;
    Point a;
    Point b;
    std::string picture;
};

TEST(RasterLine, lights_the_pixels_of_its_rule) {
    // In the shallow case, 5 steps across share 2 rows down, so the offset is (4k + 5) / 10 in
    // whole numbers: 0, 0, 1, 1, 2, 2. The cases with fractions also check rounding of the ends:
    // 1.4 to 5.6 covers columns 1 to 6, and (3.4, 2.6) is the same pixel as (3, 3).
    std::vector<LineCase> const cases = {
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
    };
    for (LineCase const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_picture(8, 6, c.a, c.b), c.picture);
        // Drawing from b to a puts the ties to the test: code that rounded away from the end given
        // first would shift the tie pixel here.
        EXPECT_EQ(line_picture(8, 6, c.b, c.a), c.picture);
    }
}

TEST(RasterLine, reads_the_same_from_either_end) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 500; ++round) {
        // The ranges reach a few pixels beyond the 8 by 6 area on each side, so many lines are
        // clipped at one end or both. Clipping has to be as independent of direction as the
        // rounding is.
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
    // The lines enter and leave through different sides, and two are near misses at corners.
    // (-6,0) to (0,-6) stays outside altogether, and (-3,7) to (9,5) lights just (6,5) and (7,5).
    // Clipping that moved the start without keeping the step count would shift such pixels.
    std::vector<Crossing> const crossings = {
        {{-9, -3}, {14, 8}},    {{10, -7}, {-4, 12}}, {{-20, 2.5F}, {30, 3.5F}},
        {{3, -11}, {4.5F, 19}}, {{-1, -1}, {8, 6}},   {{7.5F, 9}, {-2, -4}},
        {{-6, 0}, {0, -6}},     {{-3, 7}, {9, 5}},
    };
    for (Crossing const& crossing : crossings) {
        SCOPED_TRACE(testing::Message() << "(" << crossing.a.x << "," << crossing.a.y << ")-("
                                        << crossing.b.x << "," << crossing.b.y << ")");
        // Shifting by (20, 15) is exact for these coordinates, so rounding is unchanged. The line
        // ending at x = 30 still runs past the big area, to column 50, but the window compared
        // ends at column 27.
        Framebuffer big(48, 36);
        runtime::draw_line(big, {crossing.a.x + 20, crossing.a.y + 15},
                           {crossing.b.x + 20, crossing.b.y + 15}, Ink);
        EXPECT_EQ(line_picture(8, 6, crossing.a, crossing.b),
                  pixel_picture_window(big, 20, 15, 8, 6));
    }
}

TEST(RasterLine, far_end_point_gives_the_exact_visible_part) {
    std::string const half_slope = picture_rows({
        "1.......",
        ".11.....",
        "...11...",
        ".....11.",
        ".......1",
        "........",
    });
    // Each of these lines has slope one half from (0,0), so step k lies at row (k + 1) / 2 in
    // whole numbers whatever the length. Stretching the line a hundred thousand times must not
    // alter the visible steps.
    EXPECT_EQ(line_picture(8, 6, {0, 0}, {1e6F, 5e5F}), half_slope);
    EXPECT_EQ(line_picture(8, 6, {1e6F, 5e5F}, {0, 0}), half_slope);
    EXPECT_EQ(line_picture(8, 6, {0, 0}, {8, 4}), half_slope);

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
        // The reference walks about two million steps for each of these lines. That is still
        // quick, and its products, around 10^12, fit easily in 64 bits.
        reference_line(expected, a, b);
        EXPECT_EQ(line_picture(8, 6, a, b), pixel_picture(expected));
        // This guards the test itself: if a line missed the area, two blank pictures would agree
        // and prove nothing.
        EXPECT_NE(pixel_picture(expected), Empty8x6);
    }
}

TEST(RasterLine, end_points_near_float_max_give_the_visible_part) {
    struct FarCase {
        char const* name;
        Point a;
        Point b;
        std::string picture;
    };
    // Near FLT_MAX the reference cannot help, since the pixel does not fit in 64 bits and the walk
    // would never finish. These lines have slopes simple enough to write the visible part by hand.
    // The last three must miss: one runs along the row just below the area, the others stay far
    // away.
    std::vector<FarCase> const cases = {
        {"diagonal to the far corner",
         {0, 0},
         {FLT_MAX, FLT_MAX},
         picture_rows({
             "1.......",
             ".1......",
             "..1.....",
             "...1....",
             "....1...",
             ".....1..",
         })},
        {"diagonal through both far corners",
         {-FLT_MAX, -FLT_MAX},
         {FLT_MAX, FLT_MAX},
         picture_rows({
             "1.......",
             ".1......",
             "..1.....",
             "...1....",
             "....1...",
             ".....1..",
         })},
        {"half slope",
         {FLT_MAX, FLT_MAX / 2},
         {0, 0},
         picture_rows({
             "1.......",
             ".11.....",
             "...11...",
             ".....11.",
             ".......1",
             "........",
         })},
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
    };
    for (FarCase const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(line_picture(8, 6, c.a, c.b), c.picture);
        EXPECT_EQ(line_picture(8, 6, c.b, c.a), c.picture);
    }
}

TEST(RasterLine, lines_beyond_the_exact_range_stay_within_a_pixel) {
    // End points far beyond 2^60 on either side of a point near the area: the
    // line is moved onto a nearer square, so it may differ from the exact one
    // by a pixel, but it must follow the true line and stay connected.
    std::mt19937 rng(7);
    constexpr int Width = 40;
    constexpr int Height = 30;
    // 2^60 is about 1.15e18, so even the shortest reach lies beyond it. Halving FLT_MAX leaves
    // room for the point near the area to be added without the end overflowing to infinity.
    constexpr float Reaches[] = {1e19F, 1e30F, FLT_MAX / 2};
    int checked_lines = 0;
    for (int round = 0; round < 300; ++round) {
        double const angle = static_cast<double>(rng() % 100000) / 100000.0 * 6.283185307179586;
        double const ux = std::cos(angle);
        double const uy = std::sin(angle);
        // Close to 45 degrees, rounding the ends could change which extent is larger, and the
        // count of one pixel per column or row would then be made along the wrong axis.
        if (std::abs(std::abs(ux) - std::abs(uy)) < 0.02) {
            continue;  // near-diagonal: either axis may end up major
        }
        float const reach = Reaches[round % 3];
        double const qx = 5 + static_cast<double>(rng() % 3000) / 100.0;
        double const qy = 5 + static_cast<double>(rng() % 2000) / 100.0;
        // Neighbouring floats near 1e19 are 2^40 apart, about 1.1e12, so a stored end can differ
        // greatly from the computed one. The checks below therefore take their line from a and b
        // as stored, not from the angle and the point (qx, qy).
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
        // Along the major axis a connected line has one pixel per column or row. The loop below
        // walks that axis, and x and y are swapped back for each pixel it looks at.
        bool const x_major = std::abs(ux) > std::abs(uy);
        for (int major = 0; major < (x_major ? Width : Height); ++major) {
            // Where the true line crosses this column (or row).
            long double const minor =
                x_major ? (major * dy - cross) / dx : (major * dx + cross) / dy;
            // Counts the lit pixels in this column, or in this row for a steep line: 0 would mean
            // a gap and 2 a doubled step.
            int lit_here = 0;
            for (int other = 0; other < (x_major ? Height : Width); ++other) {
                int const x = x_major ? major : other;
                int const y = x_major ? other : major;
                if (fb.at(x, y) == 0) {
                    continue;
                }
                ++lit_here;
                // Dividing by the length turns the line equation's remainder into a perpendicular
                // distance in pixels. The limit of 1.5 allows half a pixel for rounding to the
                // grid and one more for the moved line.
                long double const distance = std::abs(x * dy - y * dx - cross) / length;
                EXPECT_LE(distance, 1.5L) << "pixel " << x << "," << y;
            }
            // The count is demanded only where the true crossing is at least 2 pixels inside.
            // Nearer the border a line that is off by one pixel may rightly leave the area, so a
            // missing pixel there says nothing.
            if (minor >= 2 && minor <= (x_major ? Height : Width) - 3) {
                EXPECT_EQ(lit_here, 1) << "at " << major;
            }
        }
        ++checked_lines;
    }
    // Rounds skipped as near-diagonal check nothing, so this makes sure that most of the 300
    // really ran.
    EXPECT_GT(checked_lines, 200);
}

TEST(RasterBox, fills_between_the_corners_in_any_order) {
    std::string const expected = picture_rows({
        "........",
        ".1111...",
        ".1111...",
        ".1111...",
        "........",
        "........",
    });
    // The order makes corner i and corner 3 - i opposite each other, so the four passes try each
    // corner as the starting one. 4.4 rounds to column 4 and 3.4 to row 3, and both are part of
    // the filled box.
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
    // The covering box gives its smaller x in a and its smaller y in b, so each axis must be
    // ordered separately. The last two boxes stop one pixel short of the area, at column -1 and at
    // row 6, and would show an edge test that is off by one.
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

TEST(RasterRounding, a_coordinate_names_the_pixel_floor_of_v_plus_half) {
    struct RoundingCase {
        float v;
        int pixel;  // -1: outside the area, nothing shows
    };
    // nextafter gives the first float below -0.5. Adding one half leaves a tiny negative number
    // whose floor is -1, so truncating towards zero would wrongly name pixel 0.
    std::vector<RoundingCase> const cases = {
        {-0.5F, 0},       {std::nextafter(-0.5F, -1.0F), -1},
        {0.49999997F, 0}, {0.5F, 1},
        {1.4999999F, 1},  {1.5F, 2},
        {-0.0F, 0},       {4.5F, 5},
        {5.4999995F, 5},  {5.5F, -1},
    };
    using Draw = void (*)(Framebuffer&, float);
    // The same table runs through all four primitives because each rounds its own coordinates. A
    // box or a disc that used another rule would meet its neighbours one pixel off.
    std::vector<std::pair<char const*, Draw>> const primitives = {
        {"line",
         [](Framebuffer& fb, float v) {
             runtime::draw_line(fb, {v, v}, {v, v}, Ink);
         }},
        {"box",
         [](Framebuffer& fb, float v) {
             runtime::fill_box(fb, {v, v}, {v, v}, Ink);
         }},
        {"circle",
         [](Framebuffer& fb, float v) {
             runtime::draw_circle(fb, {v, v}, 0, Ink);
         }},
        {"disc",
         [](Framebuffer& fb, float v) {
             runtime::fill_disc(fb, {v, v}, 0, Ink);
         }},
    };
    for (auto const& [name, draw] : primitives) {
        for (RoundingCase const& c : cases) {
            SCOPED_TRACE(testing::Message() << name << " at " << c.v);
            Framebuffer fb(6, 6);
            draw(fb, c.v);
            // The expected pixel is plotted directly, without any rasteriser, and always on the
            // diagonal, because x and y are given the same value.
            Framebuffer expected(6, 6);
            if (c.pixel >= 0) {
                expected.plot(c.pixel, c.pixel, Ink);
            }
            EXPECT_EQ(pixel_picture(fb), pixel_picture(expected));
        }
    }
}

TEST(RasterCircle, outlines_of_small_radii) {
    struct CircleCase {
        char const* name;
        float radius;
        std::string picture;
    };
    // The circle's radius is rounded like a coordinate: 2.2 becomes 2, 0.5 becomes 1, and 0.49 and
    // -0.5 become 0. For radius 5 the loop visits (0,5), (1,5), (2,5) and (3,4), and mirroring
    // those points gives the whole first picture.
    std::vector<CircleCase> const cases = {
        {"radius 5", 5,
         picture_rows({
             "...11111...",
             "..1.....1..",
             ".1.......1.",
             "1.........1",
             "1.........1",
             "1.........1",
             "1.........1",
             "1.........1",
             ".1.......1.",
             "..1.....1..",
             "...11111...",
         })},
        {"radius 3, through the diagonal", 3,
         picture_rows({
             "...........",
             "...........",
             "....111....",
             "...1...1...",
             "..1.....1..",
             "..1.....1..",
             "..1.....1..",
             "...1...1...",
             "....111....",
             "...........",
             "...........",
         })},
        {"radius 2", 2.2F,
         picture_rows({
             "...........",
             "...........",
             "...........",
             "....111....",
             "...1...1...",
             "...1...1...",
             "...1...1...",
             "....111....",
             "...........",
             "...........",
             "...........",
         })},
        {"radius 1 from 0.5", 0.5F,
         picture_rows({
             "...........",
             "...........",
             "...........",
             "...........",
             ".....1.....",
             "....1.1....",
             ".....1.....",
             "...........",
             "...........",
             "...........",
             "...........",
         })},
        {"radius 0 from 0.49", 0.49F,
         picture_rows({
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             ".....1.....",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
         })},
        {"radius 0 from -0.5", -0.5F,
         picture_rows({
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             ".....1.....",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
         })},
        {"negative radius", -0.51F,
         picture_rows({
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
         })},
    };
    for (CircleCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // With the centre at (5, 5) the largest radius, 5, just touches columns and rows 0 and 10,
        // so nothing in this test is clipped.
        Framebuffer fb(11, 11);
        runtime::draw_circle(fb, {5, 5}, c.radius, Ink);
        EXPECT_EQ(pixel_picture(fb), c.picture);
    }
}

TEST(RasterCircle, clipped_outline_is_the_visible_part_of_the_midpoint_loop) {
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round) {
        // Centres reach about 40 pixels beyond the area and radii go up to 60, so the area may be
        // outside the ring, cut by it, or wholly within it and therefore blank. Radii down to -1
        // also try values that round below 0.
        Point const centre{random_quarter(rng, -40, 48), random_quarter(rng, -40, 46)};
        float const radius = random_quarter(rng, -1, 60);
        SCOPED_TRACE(testing::Message() << "(" << centre.x << "," << centre.y << ") r " << radius);
        Framebuffer fb(8, 6);
        runtime::draw_circle(fb, centre, radius, Ink);
        Framebuffer expected(8, 6);
        reference_circle(expected, centre, radius);
        ASSERT_EQ(pixel_picture(fb), pixel_picture(expected));
    }
}

TEST(RasterCircle, large_radii_show_the_exact_arc) {
    struct LargeCase {
        Point centre;
        float radius;
    };
    // Centres placed so that an arc a million or more pixels long crosses
    // the small area from every side and diagonal.
    std::vector<LargeCase> const cases = {
        {{-999997, 3}, 1e6F},      {{1000004, 2}, 1e6F},       {{4, -999998}, 1e6F},
        {{3, 1000003}, 1e6F},      {{-707100, -707103}, 1e6F}, {{707110, 707105}, 1e6F},
        {{-707105, 707109}, 1e6F}, {{-7999996, 1.5F}, 8e6F},   {{707108, -707104}, 1e6F},
    };
    for (LargeCase const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.centre.x << "," << c.centre.y << ") r " << c.radius);
        Framebuffer fb(8, 6);
        runtime::draw_circle(fb, c.centre, c.radius, Ink);
        Framebuffer expected(8, 6);
        // The loop runs until x reaches y, about 0.7 times the radius, so the 8e6 case takes some
        // 5.7 million steps. Much larger radii would make this reference too slow.
        reference_circle(expected, c.centre, c.radius);
        EXPECT_EQ(pixel_picture(fb), pixel_picture(expected));
        // A centre that put the arc outside the area would make both pictures blank, and the
        // comparison above would pass without checking an arc.
        EXPECT_NE(pixel_picture(expected), Empty8x6);
    }
}

TEST(RasterCircle, huge_radii_and_far_centres_draw_nothing_and_return) {
    // In these cases the outline stays clear of the area. Returning at all is part of the check,
    // since a walk over each step would not finish at such radii. 3e18 still fits in a signed
    // 64-bit integer, but its square does not.
    std::vector<std::pair<Point, float>> const cases = {
        {{4, 3}, 1e30F},           {{4, 3}, FLT_MAX}, {{FLT_MAX, 3}, 5},
        {{-1e30F, -1e30F}, 1e30F}, {{4, 3}, 3e18F},
    };
    for (auto const& [centre, radius] : cases) {
        SCOPED_TRACE(testing::Message() << "(" << centre.x << "," << centre.y << ") r " << radius);
        Framebuffer fb(8, 6);
        runtime::draw_circle(fb, centre, radius, Ink);
        EXPECT_EQ(pixel_picture(fb), Empty8x6);
    }
}

TEST(RasterDisc, discs_of_small_radii) {
    struct DiscCase {
        char const* name;
        float radius;
        // Stated apart from the picture, so a slip in typing the rows shows up as a disagreement
        // between the two.
        int pixels;
        std::string picture;
    };
    // Unlike the circle, a disc does not round its radius. 1.11 squared is about 1.23, which takes
    // in distance^2 1 but not 2 and gives a plus of 5 pixels, while 0.99 reaches no neighbour and
    // lights the centre alone.
    std::vector<DiscCase> const cases = {
        {"plus at 1.11", 1.11F, 5,
         picture_rows({
             ".......",
             ".......",
             "...1...",
             "..111..",
             "...1...",
             ".......",
             ".......",
         })},
        {"square at 1.5", 1.5F, 9,
         picture_rows({
             ".......",
             ".......",
             "..111..",
             "..111..",
             "..111..",
             ".......",
             ".......",
         })},
        {"disc at 3", 3, 29,
         picture_rows({
             "...1...",
             ".11111.",
             ".11111.",
             "1111111",
             ".11111.",
             ".11111.",
             "...1...",
         })},
        {"centre at 0", 0, 1,
         picture_rows({
             ".......",
             ".......",
             ".......",
             "...1...",
             ".......",
             ".......",
             ".......",
         })},
        {"centre at 0.99", 0.99F, 1,
         picture_rows({
             ".......",
             ".......",
             ".......",
             "...1...",
             ".......",
             ".......",
             ".......",
         })},
        {"negative", -1, 0,
         picture_rows({
             ".......",
             ".......",
             ".......",
             ".......",
             ".......",
             ".......",
             ".......",
         })},
    };
    for (DiscCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(7, 7);
        runtime::fill_disc(fb, {3, 3}, c.radius, Ink);
        EXPECT_EQ(pixel_picture(fb), c.picture);
        EXPECT_EQ(lit_count(fb), c.pixels);
    }
}

TEST(RasterDisc, boundary_is_compared_exactly) {
    // For each pixel, the float radii on either side of its distance: the
    // one just short leaves it dark, the one that reaches lights it. A
    // squared radius rounded to float would get these wrong.
    struct BoundaryCase {
        Point centre;
        int x;
        int y;
    };
    std::vector<BoundaryCase> const cases = {
        {{1, 1}, 3, 2},            // distance^2 5
        {{-996, 2}, 4, 3},         // 1000^2 + 1
        {{-99995, -29997}, 5, 3},  // 100000^2 + 30000^2
        {{-4000000, 1}, 3, 5},     // 4000003^2 + 16
    };
    for (BoundaryCase const& c : cases) {
        double const dx = c.x - static_cast<double>(c.centre.x);
        double const dy = c.y - static_cast<double>(c.centre.y);
        double const squared_distance = dx * dx + dy * dy;
        // The square root rounded to float may fall on either side of the true distance. The loops
        // then step one float at a time until short_of squared is below the distance and reaching
        // squared is not. For 4000003^2 + 16 the root rounds to 4000003, which falls short, so
        // reaching becomes 4000003.25 and short_of is 4000003.
        float reaching = static_cast<float>(std::sqrt(squared_distance));
        while (static_cast<double>(reaching) * reaching < squared_distance) {
            reaching = std::nextafter(reaching, FLT_MAX);
        }
        float short_of = std::nextafter(reaching, 0.0F);
        // The product of two floats is exact in double, so these comparisons decide the side
        // without any rounding of their own.
        while (static_cast<double>(short_of) * short_of >= squared_distance) {
            short_of = std::nextafter(short_of, 0.0F);
        }
        SCOPED_TRACE(testing::Message()
                     << "pixel " << c.x << "," << c.y << " distance^2 " << squared_distance);
        Framebuffer reached(8, 6);
        runtime::fill_disc(reached, c.centre, reaching, Ink);
        EXPECT_EQ(reached.at(c.x, c.y), Ink);
        Framebuffer short_fb(8, 6);
        runtime::fill_disc(short_fb, c.centre, short_of, Ink);
        // Separate framebuffers are needed, because the pixel lit by the reaching radius would
        // otherwise still be there.
        EXPECT_EQ(short_fb.at(c.x, c.y), 0);
    }
}

TEST(RasterDisc, clipped_disc_is_the_visible_part_of_its_definition) {
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        Point const centre{random_quarter(rng, -30, 38), random_quarter(rng, -30, 36)};
        // Radii with arbitrary fractions, not just quarters.
        float const radius = static_cast<float>(rng() % 3000000) / 100000.0F - 1.0F;
        // The radius runs from -1 to just under 29 in steps of 1/100000. Negative ones must leave
        // the area blank, and the fractions move the boundary between whole squared distances,
        // which quarters alone would test less finely.
        SCOPED_TRACE(testing::Message() << "(" << centre.x << "," << centre.y << ") r " << radius);
        Framebuffer fb(8, 6);
        runtime::fill_disc(fb, centre, radius, Ink);
        Framebuffer expected(8, 6);
        reference_disc(expected, centre, radius);
        ASSERT_EQ(pixel_picture(fb), pixel_picture(expected));
    }
}

TEST(RasterDisc, huge_radius_covers_the_area) {
    // 1e19 is already above the largest signed 64-bit integer, about 9.2e18. The centre is some
    // 3.2 million pixels away, far less than any of these radii, so all 8 * 6 = 48 pixels must be
    // lit.
    for (float const radius : {1e19F, 1e30F, FLT_MAX}) {
        SCOPED_TRACE(radius);
        Framebuffer fb(8, 6);
        runtime::fill_disc(fb, {-1e6F, 3e6F}, radius, Ink);
        EXPECT_EQ(lit_count(fb), 48);
    }
    // The opposite case: an ordinary radius around a centre near FLT_MAX must not be wrapped or
    // clamped into the area.
    Framebuffer far(8, 6);
    runtime::fill_disc(far, {FLT_MAX, 0}, 10, Ink);
    EXPECT_EQ(pixel_picture(far), Empty8x6);
}

TEST(RasterPrimitives, non_finite_inputs_draw_nothing) {
    using Draw = void (*)(Framebuffer&, float);
    // Each entry puts the bad value in one input and keeps the rest at values inside the area. An
    // infinite radius is refused and not treated as very large: a disc of radius FLT_MAX fills the
    // area, but one of radius Inf must light nothing.
    std::vector<std::pair<char const*, Draw>> const draws = {
        {"line a.x",
         [](Framebuffer& fb, float v) {
             runtime::draw_line(fb, {v, 1}, {5, 4}, Ink);
         }},
        {"line a.y",
         [](Framebuffer& fb, float v) {
             runtime::draw_line(fb, {1, v}, {5, 4}, Ink);
         }},
        {"line b.x",
         [](Framebuffer& fb, float v) {
             runtime::draw_line(fb, {1, 1}, {v, 4}, Ink);
         }},
        {"line b.y",
         [](Framebuffer& fb, float v) {
             runtime::draw_line(fb, {1, 1}, {5, v}, Ink);
         }},
        {"box a.x",
         [](Framebuffer& fb, float v) {
             runtime::fill_box(fb, {v, 1}, {5, 4}, Ink);
         }},
        {"box a.y",
         [](Framebuffer& fb, float v) {
             runtime::fill_box(fb, {1, v}, {5, 4}, Ink);
         }},
        {"box b.x", [](Framebuffer& fb, float v) { runtime::fill_box(fb, {1, 1}, {v, 4}, Ink); }},
        {"box b.y", [](Framebuffer& fb, float v) { runtime::fill_box(fb, {1, 1}, {5, v}, Ink); }},
        {"circle x", [](Framebuffer& fb, float v) { runtime::draw_circle(fb, {v, 3}, 2, Ink); }},
        {"circle y", [](Framebuffer& fb, float v) { runtime::draw_circle(fb, {4, v}, 2, Ink); }},
        {"circle r", [](Framebuffer& fb, float v) { runtime::draw_circle(fb, {4, 3}, v, Ink); }},
        {"disc x", [](Framebuffer& fb, float v) { runtime::fill_disc(fb, {v, 3}, 2, Ink); }},
        {"disc y", [](Framebuffer& fb, float v) { runtime::fill_disc(fb, {4, v}, 2, Ink); }},
        {"disc r", [](Framebuffer& fb, float v) { runtime::fill_disc(fb, {4, 3}, v, Ink); }},
    };
    for (auto const& [name, draw] : draws) {
        for (float const v : {NaN, Inf, -Inf}) {
            SCOPED_TRACE(testing::Message() << name << " = " << v);
            Framebuffer fb(8, 6);
            std::uint64_t const before = fb.generation();
            draw(fb, v);
            EXPECT_EQ(pixel_picture(fb), Empty8x6);
            // Comparing the counter as well shows that the call left the framebuffer untouched,
            // not merely blank at the end.
            EXPECT_EQ(fb.generation(), before);
        }
    }
}

TEST(RasterPrimitives, draw_nothing_on_an_empty_framebuffer) {
    // The mixed sizes matter because one dimension is still positive: a loop over 5 rows would
    // run, and each row would have no column to write to.
    for (auto const& [width, height] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        Framebuffer fb(width, height);
        runtime::draw_line(fb, {-3, -3}, {9, 9}, Ink);
        runtime::fill_box(fb, {-3, -3}, {9, 9}, Ink);
        runtime::draw_circle(fb, {0, 0}, 3, Ink);
        runtime::fill_disc(fb, {0, 0}, 3, Ink);
        // With no pixels stored there is no picture to compare. The test is chiefly that the four
        // calls return normally.
        EXPECT_TRUE(fb.pixels().empty());
    }
}

TEST(RasterPrimitives, clipped_drawing_equals_the_same_drawing_cropped) {
    // The small framebuffer is the window at (Left, Top) of the big one; each
    // random shape is drawn on both, shifted by whole pixels, which keeps
    // every rounding the same.
    constexpr int Left = 40;
    constexpr int Top = 36;
    std::mt19937 rng(1234);
    for (int round = 0; round < 4000; ++round) {
        Point const a{random_quarter(rng, -34, 42), random_quarter(rng, -32, 38)};
        Point const b{random_quarter(rng, -34, 42), random_quarter(rng, -32, 38)};
        // Starts at 0, so no circle or disc here is empty because of a negative radius. The number
        // is drawn in each round, even when a line or box does not use it.
        float const radius = random_quarter(rng, 0, 34);
        Point const big_a{a.x + Left, a.y + Top};
        Point const big_b{b.x + Left, b.y + Top};
        Framebuffer small(8, 6);
        // Large enough to hold shifted lines and boxes whole, with ends up to column 82 and row
        // 74. Big circles may be clipped here as well, but at borders at least 36 pixels from the
        // window.
        Framebuffer big(88, 78);
        // Taking the shapes in turn gives each of the four 1000 rounds.
        int const primitive = round % 4;
        switch (primitive) {
        case 0:
            runtime::draw_line(small, a, b, Ink);
            runtime::draw_line(big, big_a, big_b, Ink);
            break;
        case 1:
            runtime::fill_box(small, a, b, Ink);
            runtime::fill_box(big, big_a, big_b, Ink);
            break;
        case 2:
            runtime::draw_circle(small, a, radius, Ink);
            runtime::draw_circle(big, big_a, radius, Ink);
            break;
        default:
            runtime::fill_disc(small, a, radius, Ink);
            runtime::fill_disc(big, big_a, radius, Ink);
            break;
        }
        SCOPED_TRACE(testing::Message() << "primitive " << primitive << " (" << a.x << "," << a.y
                                        << ") (" << b.x << "," << b.y << ") r " << radius);
        // Both drawings come from the same rasteriser, so this checks clipping and not the shape
        // itself, which the pictures and references above cover.
        ASSERT_EQ(pixel_picture(small), pixel_picture_window(big, Left, Top, 8, 6));
    }
}

}  // namespace
