// The rules every rasteriser shares: the pixel a coordinate names,
// non-finite input, empty framebuffers, and clipping that shows exactly the
// visible part of the unclipped shape.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/framebuffer.h"
#include "core/raster.h"
#include "pixel_picture.h"
#include "raster_test_support.h"

namespace test {
namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Each primitive is shrunk to one point, with equal ends or radius 0, so the lit pixel shows
// directly how its coordinates are rounded. The cases tell the rule from similar ones: -0.5 names
// 0, where rounding halves away from zero gives -1, and 4.5 names 5, where rounding halves to even
// gives 4.
TEST(RasterRounding, a_coordinate_names_the_pixel_floor_of_v_plus_half) {
    struct RoundingCase {
        float v;
        int pixel;  // -1: outside the area, nothing shows
    };
    // The area ends at pixel 5, so 5.5 names pixel 6 and shows nothing, while the float just below
    // it still names 5.
    std::vector<RoundingCase> const cases = {
        {-0.5F, 0},       {std::nextafter(-0.5F, -1.0F), -1},
        {0.49999997F, 0}, {0.5F, 1},
        {1.4999999F, 1},  {1.5F, 2},
        {-0.0F, 0},       {4.5F, 5},
        {5.4999995F, 5},  {5.5F, -1},
    };
    using Draw = void (*)(Framebuffer&, float);
    // The lambdas capture nothing, which lets them convert to the plain function pointer Draw.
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
            Framebuffer expected(6, 6);
            if (c.pixel >= 0) {
                // Plotted directly, so that the expected picture depends on no rasteriser under
                // test.
                expected.plot(c.pixel, c.pixel, Ink);
            }
            EXPECT_EQ(pixel_picture(fb), pixel_picture(expected));
        }
    }
}

TEST(RasterPrimitives, non_finite_inputs_draw_nothing) {
    // Each shape with inputs that draw inside the area; each input in turn is
    // made NaN or infinite.
    using Draw = void (*)(Framebuffer&, std::array<float, 4> const&);
    // The inputs name the leading entries of values, in order, and their count decides how many
    // get replaced. Circle and disc use three, so their fourth value is only padding.
    struct Shape {
        char const* name;
        std::vector<char const*> inputs;
        std::array<float, 4> values;
        Draw draw;
    };
    std::vector<Shape> const shapes = {
        {"line",
         {"a.x", "a.y", "b.x", "b.y"},
         {1, 1, 5, 4},
         [](Framebuffer& fb, std::array<float, 4> const& v) {
             runtime::draw_line(fb, {v[0], v[1]}, {v[2], v[3]}, Ink);
         }},
        {"box",
         {"a.x", "a.y", "b.x", "b.y"},
         {1, 1, 5, 4},
         [](Framebuffer& fb, std::array<float, 4> const& v) {
             runtime::fill_box(fb, {v[0], v[1]}, {v[2], v[3]}, Ink);
         }},
        {"circle",
         {"x", "y", "r"},
         {4, 3, 2, 0},
         [](Framebuffer& fb, std::array<float, 4> const& v) {
             runtime::draw_circle(fb, {v[0], v[1]}, v[2], Ink);
         }},
        {"disc",
         {"x", "y", "r"},
         {4, 3, 2, 0},
         [](Framebuffer& fb, std::array<float, 4> const& v) {
             runtime::fill_disc(fb, {v[0], v[1]}, v[2], Ink);
         }},
    };
    for (Shape const& shape : shapes) {
        Framebuffer finite(8, 6);
        shape.draw(finite, shape.values);
        // Without this, a shape that never drew anything would pass all the checks below.
        EXPECT_NE(pixel_picture(finite), Empty8x6) << shape.name << " with finite inputs";
        for (std::size_t input = 0; input < shape.inputs.size(); ++input) {
            for (float const v : {NaN, Inf, -Inf}) {
                SCOPED_TRACE(testing::Message()
                             << shape.name << " " << shape.inputs[input] << " = " << v);
                // A fresh copy each time leaves the other inputs finite, so a failure points to
                // the one input named in the trace.
                auto values = shape.values;
                values[input] = v;
                Framebuffer fb(8, 6);
                std::uint64_t const before = fb.generation();
                shape.draw(fb, values);
                EXPECT_EQ(pixel_picture(fb), Empty8x6);
                // Stricter than the picture alone: the call must leave the generation as it was,
                // too.
                EXPECT_EQ(fb.generation(), before);
            }
        }
    }
}

TEST(RasterPrimitives, draw_nothing_on_an_empty_framebuffer) {
    // Covers one zero side as well as two, since a clip that tests only the width or only the
    // height would let the other case through. The shapes all span the origin, so their position
    // alone does not rule them out.
    for (auto const& [width, height] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        Framebuffer fb(width, height);
        runtime::draw_line(fb, {-3, -3}, {9, 9}, Ink);
        runtime::fill_box(fb, {-3, -3}, {9, 9}, Ink);
        runtime::draw_circle(fb, {0, 0}, 3, Ink);
        runtime::fill_disc(fb, {0, 0}, 3, Ink);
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
    // Each primitive gets 1000 of the rounds. All five random numbers are drawn in each round,
    // even those the primitive ignores, so the sequence does not depend on which one is tested.
    for (int round = 0; round < 4000; ++round) {
        Point const a{random_quarter(rng, -34, 42), random_quarter(rng, -32, 38)};
        Point const b{random_quarter(rng, -34, 42), random_quarter(rng, -32, 38)};
        float const radius = random_quarter(rng, 0, 34);
        Point const big_a{a.x + Left, a.y + Top};
        Point const big_b{b.x + Left, b.y + Top};
        Framebuffer small(8, 6);
        // The window starts at (40,36), and ends drawn from -34 to 42 and -32 to 38 land on 6 to
        // 82 and 4 to 74. Lines and boxes thus lie whole inside the 88 by 78 area, while large
        // circles and discs may pass its edges and be clipped there as well, outside the window.
        Framebuffer big(88, 78);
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
        // An assertion that ends the test, so one broken rule reports its first failing shape and
        // not thousands.
        ASSERT_EQ(pixel_picture(small), pixel_picture_window(big, Left, Top, 8, 6));
    }
}

}  // namespace
}  // namespace test
