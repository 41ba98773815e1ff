/*
 * Checks label drawing pixel by pixel, mostly on framebuffers turned into text so that a failed
 * comparison prints both pictures. One test holds the pixels against the glyph table itself.
 * Others compare two drawings that must agree, such as a clipped label and the same crop of a
 * larger one. Positions where nothing may be drawn are checked through the framebuffer's
 * generation.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/framebuffer.h"
#include "core/glyph_table.h"
#include "core/raster.h"
#include "pixel_picture.h"
#include "raster_test_support.h"

namespace test {
namespace {

// Half-width, full-width, half-width: every advance and both glyph widths.
constexpr char32_t const* Mixed = U"HＡi";

std::string label_picture(int width, int height, Point top_left, std::u32string_view text) {
    Framebuffer fb(width, height);
    runtime::draw_label(fb, top_left, text, Ink);
    return pixel_picture(fb);
}

TEST(RasterLabel, draws_lit_glyph_pixels_and_leaves_the_rest) {
    Framebuffer fb(20, 18);
    runtime::fill_box(fb, {0, 0}, {19, 17}, 4);
    // The fill makes unlit pixels tell: they must keep 4, so a label that painted a background
    // would fail.
    runtime::draw_label(fb, {1.6f, 1}, U"Ａ", 11);
    auto const glyph = runtime::glyph_for(U'Ａ');
    ASSERT_EQ(glyph.width_cells, 2);
    int lit = 0;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 20; ++x) {
            // 1.6 names pixel 2, as floor(1.6 + 0.5) = 2, and two cells are 16 pixels, hence
            // columns 2 to 17 and rows 1 to 16.
            auto const inside = x >= 2 && x < 18 && y >= 1 && y < 17;
            auto const expected = inside && glyph.lit(x - 2, y - 1) ? 11 : 4;
            ASSERT_EQ(fb.at(x, y), expected) << x << "," << y;
            lit += expected == 11;
        }
    }
    // A blank glyph would pass the loop above, so some pixels must be lit.
    EXPECT_GT(lit, 10);
}

TEST(RasterLabel, each_glyph_starts_where_the_one_before_ends) {
    ASSERT_EQ(runtime::glyph_for(U'H').width_cells, 1);
    ASSERT_EQ(runtime::glyph_for(U'Ａ').width_cells, 2);
    Framebuffer expected(40, 16);
    runtime::draw_label(expected, {0, 0}, U"H", Ink);
    // H takes columns 0 to 7 and the full-width glyph 8 to 23, so the last one starts at 24.
    runtime::draw_label(expected, {8, 0}, U"Ａ", Ink);
    runtime::draw_label(expected, {24, 0}, U"i", Ink);
    EXPECT_EQ(label_picture(40, 16, {0, 0}, Mixed), pixel_picture(expected));
    EXPECT_NE(pixel_picture(expected), label_picture(40, 16, {0, 0}, U""));
}

TEST(RasterLabel, a_position_names_the_pixel_floor_of_v_plus_half) {
    struct RoundingCase {
        float v;
        int pixel;
    };
    // 0.49999997F + 0.5F rounds up to 1 in float arithmetic, so a sum taken in float would name
    // pixel 1 instead of 0.
    std::vector<RoundingCase> const cases = {
        {-0.5F, 0},       {std::nextafter(-0.5F, -1.0F), -1},
        {0.49999997F, 0}, {0.5F, 1},
        {1.5F, 2},        {2.4999998F, 2},
        {-1.5F, -1},
    };
    for (RoundingCase const& c : cases) {
        SCOPED_TRACE(c.v);
        auto const pixel = static_cast<float>(c.pixel);
        EXPECT_EQ(label_picture(34, 20, {c.v, c.v}, Mixed),
                  label_picture(34, 20, {pixel, pixel}, Mixed));
    }
}

TEST(RasterLabel, clipped_label_is_the_visible_part_of_the_same_label) {
    // The small framebuffer is the window at (Left, Top) of the big one.
    constexpr int Left = 40;
    constexpr int Top = 20;
    // Mixed covers 32 by 16 pixels, so x = -31 leaves one column in view and x = -32 none; y = -15
    // and -16 do the same for rows. The big framebuffer holds the label whole at each position.
    std::vector<Point> const positions = {
        {-5, -3},  {-12, 4}, {3, -15}, {4, 5},  {-31, 0}, {-8, -9},
        {6, 7.5F}, {-32, 0}, {2, -16}, {10, 0}, {0, 8},   {-40, 2},
    };
    for (Point const& at : positions) {
        SCOPED_TRACE(testing::Message() << "(" << at.x << "," << at.y << ")");
        Framebuffer big(100, 60);
        runtime::draw_label(big, {at.x + Left, at.y + Top}, Mixed, Ink);
        EXPECT_EQ(label_picture(10, 8, at, Mixed), pixel_picture_window(big, Left, Top, 10, 8));
    }
}

TEST(RasterLabel, far_away_or_non_finite_positions_draw_nothing) {
    constexpr float Inf = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<Point> const positions = {
        {NaN, 0},     {0, NaN},      {Inf, 0},   {-Inf, 0},   {0, Inf},   {0, -Inf},
        {FLT_MAX, 0}, {-FLT_MAX, 0}, {0, 1e30F}, {0, -1e30F}, {-2e6F, 0}, {-FLT_MAX, -FLT_MAX},
    };
    for (Point const& at : positions) {
        SCOPED_TRACE(testing::Message() << "(" << at.x << "," << at.y << ")");
        Framebuffer fb(10, 8);
        std::uint64_t const before = fb.generation();
        runtime::draw_label(fb, at, Mixed, Ink);
        EXPECT_EQ(fb.generation(), before);
    }
    // With no pixels at all, even a label at the origin must be clipped away.
    Framebuffer empty(0, 0);
    runtime::draw_label(empty, {0, 0}, Mixed, Ink);
    EXPECT_TRUE(empty.pixels().empty());
}

}  // namespace
}  // namespace test
