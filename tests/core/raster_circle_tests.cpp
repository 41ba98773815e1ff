#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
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

// The textbook midpoint loop, every point of every octant, no clipping. It
// stops at the first column farther from the centre than every pixel of the
// framebuffer along one of the axes: a point's column and its row (never
// smaller) are its offsets along the two axes, so every later point lies
// outside. A huge circle that passes near the framebuffer's corner of the
// centre costs only the steps up to it.
void reference_circle(Framebuffer& fb, Point centre, float radius) {
    std::int64_t const cx = pixel_of(centre.x);
    std::int64_t const cy = pixel_of(centre.y);
    std::int64_t const r = pixel_of(radius);
    if (r < 0) {
        return;
    }
    std::int64_t const reach_x = std::max(std::abs(cx), std::abs(cx - (fb.width() - 1)));
    std::int64_t const reach_y = std::max(std::abs(cy), std::abs(cy - (fb.height() - 1)));
    std::int64_t const last_column = std::min(reach_x, reach_y);
    std::int64_t x = 0;
    std::int64_t y = r;
    std::int64_t d = 1 - r;
    while (x <= y && x <= last_column) {
        plot_if_inside(fb, cx + x, cy + y);
        plot_if_inside(fb, cx - x, cy + y);
        plot_if_inside(fb, cx + x, cy - y);
        plot_if_inside(fb, cx - x, cy - y);
        plot_if_inside(fb, cx + y, cy + x);
        plot_if_inside(fb, cx - y, cy + x);
        plot_if_inside(fb, cx + y, cy - x);
        plot_if_inside(fb, cx - y, cy - x);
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

// The disc's definition pixel by pixel, for radii and distances below 2^31:
// r * r of a float is exact in double, and a pixel's squared distance is an
// integer, so it is compared with floor(r * r) in 64-bit integers.
void reference_disc(Framebuffer& fb, Point centre, float radius) {
    if (radius < 0) {
        return;
    }
    std::int64_t const cx = pixel_of(centre.x);
    std::int64_t const cy = pixel_of(centre.y);
    auto const limit = static_cast<std::int64_t>(
        std::floor(static_cast<double>(radius) * static_cast<double>(radius)));
    for (int y = 0; y < fb.height(); ++y) {
        for (int x = 0; x < fb.width(); ++x) {
            std::int64_t const dx = x - cx;
            std::int64_t const dy = y - cy;
            if (dx * dx + dy * dy <= limit) {
                fb.plot(x, y, Ink);
            }
        }
    }
}

// The rasterisers in the references' form, in Ink.
void circle(Framebuffer& fb, Point centre, float radius) {
    runtime::draw_circle(fb, centre, radius, Ink);
}
void disc(Framebuffer& fb, Point centre, float radius) {
    runtime::fill_disc(fb, centre, radius, Ink);
}

// What the shape shows of the tests' usual 8x6 area.
using RoundShape = void (*)(Framebuffer&, Point, float);
std::string picture_8x6(RoundShape shape, Point centre, float radius) {
    Framebuffer fb(8, 6);
    shape(fb, centre, radius);
    return pixel_picture(fb);
}

int lit_count(Framebuffer const& fb) {
    int count = 0;
    for (ColorIndex const pixel : fb.pixels()) {
        count += pixel != 0 ? 1 : 0;
    }
    return count;
}

TEST(RasterCircle, outlines_of_small_radii) {
    struct CircleCase {
        char const* name;
        float radius;
        std::string picture;
    };
    // A radius that rounds to 0 lights the centre alone.
    std::string const centre_only = picture_rows({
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
    });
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
        {"radius 0 from 0.49", 0.49F, centre_only},
        {"radius 0 from -0.5", -0.5F, centre_only},
        {"negative radius", -0.51F, empty_picture(11, 11)},
    };
    for (CircleCase const& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb(11, 11);
        runtime::draw_circle(fb, {5, 5}, c.radius, Ink);
        EXPECT_EQ(pixel_picture(fb), c.picture);
    }
}

TEST(RasterCircle, clipped_outline_is_the_visible_part_of_the_midpoint_loop) {
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round) {
        Point const centre{random_quarter(rng, -40, 48), random_quarter(rng, -40, 46)};
        float const radius = random_quarter(rng, -1, 60);
        SCOPED_TRACE(testing::Message() << "(" << centre.x << "," << centre.y << ") r " << radius);
        ASSERT_EQ(picture_8x6(circle, centre, radius),
                  picture_8x6(reference_circle, centre, radius));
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
        auto const expected = picture_8x6(reference_circle, c.centre, c.radius);
        EXPECT_EQ(picture_8x6(circle, c.centre, c.radius), expected);
        EXPECT_NE(expected, Empty8x6);
    }
}

// Radii whose squares pass 2^52, where a square root in double is no longer
// exact: arcs that cross the small area as a step from one row or column to
// the next, near the top, the bottom and the side of the circle, and discs
// whose edge crosses it there and on the diagonal.
TEST(RasterCircle, radii_with_squares_beyond_double_precision_show_the_exact_shape) {
    struct HugeCase {
        char const* name;
        RoundShape shape;
        RoundShape reference;
        Point centre;
        float radius;
    };
    std::vector<HugeCase> const cases = {
        {"outline top at 4e7", circle, reference_circle, {-6320, 40000004}, 4e7F},
        {"outline top at 1e8", circle, reference_circle, {-9996, 1e8F}, 1e8F},
        {"outline top at 1e9", circle, reference_circle, {-31620, 1e9F}, 1e9F},
        {"outline bottom at 2^31",
         circle,
         reference_circle,
         {-46338, -2147483648.0F},
         2147483648.0F},
        {"outline side at 4e7", circle, reference_circle, {4e7F, -6322}, 4e7F},
        {"disc top at 1e8", disc, reference_disc, {-14140, 1e8F}, 1e8F},
        {"disc diagonal at 1e8", disc, reference_disc, {-70710600, -70710752}, 1e8F},
        {"disc side at 2^26", disc, reference_disc, {-67108864, 3}, 67108864},
    };
    for (HugeCase const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const expected = picture_8x6(c.reference, c.centre, c.radius);
        EXPECT_EQ(picture_8x6(c.shape, c.centre, c.radius), expected);
        EXPECT_NE(expected, Empty8x6);
    }
}

TEST(RasterCircle, huge_radii_and_far_centres_draw_nothing_and_return) {
    std::vector<std::pair<Point, float>> const cases = {
        {{4, 3}, 1e30F},           {{4, 3}, FLT_MAX}, {{FLT_MAX, 3}, 5},
        {{-1e30F, -1e30F}, 1e30F}, {{4, 3}, 3e18F},
    };
    for (auto const& [centre, radius] : cases) {
        SCOPED_TRACE(testing::Message() << "(" << centre.x << "," << centre.y << ") r " << radius);
        EXPECT_EQ(picture_8x6(circle, centre, radius), Empty8x6);
    }
}

TEST(RasterDisc, discs_of_small_radii) {
    struct DiscCase {
        char const* name;
        float radius;
        int pixels;
        std::string picture;
    };
    // A radius below 1 covers the centre alone.
    std::string const centre_only = picture_rows({
        ".......",
        ".......",
        ".......",
        "...1...",
        ".......",
        ".......",
        ".......",
    });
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
        {"centre at 0", 0, 1, centre_only},
        {"centre at 0.99", 0.99F, 1, centre_only},
        {"negative", -1, 0, empty_picture(7, 7)},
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
        float reaching = static_cast<float>(std::sqrt(squared_distance));
        while (static_cast<double>(reaching) * reaching < squared_distance) {
            reaching = std::nextafter(reaching, FLT_MAX);
        }
        float short_of = std::nextafter(reaching, 0.0F);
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
        EXPECT_EQ(short_fb.at(c.x, c.y), 0);
    }
}

TEST(RasterDisc, clipped_disc_is_the_visible_part_of_its_definition) {
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        Point const centre{random_quarter(rng, -30, 38), random_quarter(rng, -30, 36)};
        // Radii with arbitrary fractions, not just quarters.
        float const radius = static_cast<float>(rng() % 3000000) / 100000.0F - 1.0F;
        SCOPED_TRACE(testing::Message() << "(" << centre.x << "," << centre.y << ") r " << radius);
        ASSERT_EQ(picture_8x6(disc, centre, radius), picture_8x6(reference_disc, centre, radius));
    }
}

TEST(RasterDisc, huge_radius_covers_the_area) {
    for (float const radius : {1e19F, 1e30F, FLT_MAX}) {
        SCOPED_TRACE(radius);
        Framebuffer fb(8, 6);
        runtime::fill_disc(fb, {-1e6F, 3e6F}, radius, Ink);
        EXPECT_EQ(lit_count(fb), 48);
    }
    EXPECT_EQ(picture_8x6(disc, {FLT_MAX, 0}, 10), Empty8x6);
}

}  // namespace
}  // namespace test
