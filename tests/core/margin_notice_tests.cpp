#include "runtime/margin_notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/glyph_table.h"
#include "runtime/geometry.h"

namespace {

using runtime::fit_picture;
using runtime::FitMode;
using runtime::PictureRect;
using runtime::place_margin_notice;
namespace margin_notice = runtime::margin_notice;

bool overlaps(PictureRect const& a, PictureRect const& b) {
    return a.x_px < b.x_px + b.width_px && b.x_px < a.x_px + a.width_px &&
           a.y_px < b.y_px + b.height_px && b.y_px < a.y_px + a.height_px;
}

bool inside(PictureRect const& inner, int width_px, int height_px) {
    return inner.x_px >= 0 && inner.y_px >= 0 && inner.x_px + inner.width_px <= width_px &&
           inner.y_px + inner.height_px <= height_px;
}

struct PlaceCase {
    char const* name;
    int width_px;
    int height_px;
    FitMode fit;
    // The expected rectangle; an empty one where no notice shows.
    PictureRect where;
};

// The words 保存しました are six full-width characters: 96x16 glyph pixels
// across and 16x96 down, 104x24 and 24x104 with their padding.
TEST(MarginNotice, takes_the_margin_of_the_largest_factor_and_never_covers_the_picture) {
    PlaceCase const cases[] = {
        // A window of the picture's proportions has no margin: the caption alone.
        {"window at 1x", 640, 430, FitMode::Sharp, {}},
        {"window at 2x", 1280, 860, FitMode::Sharp, {}},
        // Full screen on a 1366x768 projector: the picture is 1143x768, with
        // side margins of 111 and 112 pixels; down the right one at 4x.
        {"projector", 1366, 768, FitMode::Sharp, {1254 + (112 - 96) / 2, (768 - 416) / 2, 96, 416}},
        // F9 on it: 640x430 at 1x, with 169 pixels above and below and 363
        // beside; across the bottom one at 4x, the first of those at 4x.
        {"projector whole",
         1366,
         768,
         FitMode::Whole,
         {(1366 - 416) / 2, 599 + (169 - 96) / 2, 416, 96}},
        // A window a little taller than the picture: the 10 pixels above
        // and below hold no row of glyphs at 1x (16), so nothing shows.
        {"thin margin", 640, 450, FitMode::Sharp, {}},
        // A tall window: the bottom margin holds it across at 4x.
        {"tall window",
         640,
         800,
         FitMode::Sharp,
         {(640 - 416) / 2, 430 + 185 + (185 - 96) / 2, 416, 96}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const picture = fit_picture(c.width_px, c.height_px, c.fit);
        auto const notice = place_margin_notice("保存しました", c.width_px, c.height_px, picture);
        if (c.where.empty()) {
            EXPECT_FALSE(notice.has_value());
            continue;
        }
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->where.x_px, c.where.x_px);
        EXPECT_EQ(notice->where.y_px, c.where.y_px);
        EXPECT_EQ(notice->where.width_px, c.where.width_px);
        EXPECT_EQ(notice->where.height_px, c.where.height_px);
        EXPECT_EQ(notice->picture.width, notice->where.width_px);
        EXPECT_EQ(notice->picture.height, notice->where.height_px);
        EXPECT_FALSE(overlaps(notice->where, picture)) << "over the picture";
        EXPECT_TRUE(inside(notice->where, c.width_px, c.height_px)) << "outside the window";
    }
}

// The full-screen sizes of common projectors and screens, in both fits:
// wherever a margin is 32 pixels or more, a row of glyphs at 2x fits it,
// so the notice is at least 2x; the padding gives way before the factor.
TEST(MarginNotice, is_at_least_twice_as_large_in_every_margin_of_32_pixels_on_common_screens) {
    struct ScreenCase {
        int width_px;
        int height_px;
        FitMode fit;
        int scale;
    };
    ScreenCase const cases[] = {
        // 40 pixels above and below the 1024x688 picture: 2x, not the 1x
        // that a full padding at 2x (48) would leave.
        {1024, 768, FitMode::Sharp, 2},
        // 44 and 46 beside the picture of 800 rows: 2x down a side.
        {1280, 800, FitMode::Sharp, 2},
        {1366, 768, FitMode::Sharp, 4},
        // 82 above and below 1280x860: 4x, its padding 9 of 16.
        {1280, 1024, FitMode::Sharp, 4},
        {1920, 1080, FitMode::Sharp, 4},
        {1024, 768, FitMode::Whole, 4},
        {1280, 800, FitMode::Whole, 4},
        {1366, 768, FitMode::Whole, 4},
        {1280, 1024, FitMode::Whole, 4},
        {1920, 1080, FitMode::Whole, 4},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width_px) + "x" + std::to_string(c.height_px) +
                     (c.fit == FitMode::Sharp ? " sharp" : " whole"));
        auto const picture = fit_picture(c.width_px, c.height_px, c.fit);
        auto const widest_margin_px =
            std::max({picture.x_px, c.width_px - picture.x_px - picture.width_px, picture.y_px,
                      c.height_px - picture.y_px - picture.height_px});
        ASSERT_GE(widest_margin_px, 32);
        auto const notice = place_margin_notice("保存しました", c.width_px, c.height_px, picture);
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->scale, c.scale);
        EXPECT_GE(notice->scale, 2);
        EXPECT_FALSE(overlaps(notice->where, picture)) << "over the picture";
        EXPECT_TRUE(inside(notice->where, c.width_px, c.height_px)) << "outside the window";
        // Six full-width glyphs, 96x16, at the factor, inside the padding.
        auto const across = notice->where.width_px > notice->where.height_px;
        EXPECT_GE(notice->where.width_px, (across ? 96 : 16) * notice->scale);
        EXPECT_GE(notice->where.height_px, (across ? 16 : 96) * notice->scale);
    }
    // 1024x768 exactly: 192x32 glyph pixels with 8 beside and 4 above and below.
    auto const notice =
        place_margin_notice("保存しました", 1024, 768, fit_picture(1024, 768, FitMode::Sharp));
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->where.x_px, (1024 - 208) / 2);
    EXPECT_EQ(notice->where.y_px, 728);
    EXPECT_EQ(notice->where.width_px, 208);
    EXPECT_EQ(notice->where.height_px, 40);
}

TEST(MarginNotice, draws_each_glyph_pixel_as_a_block_of_its_factor_inside_the_padding) {
    // A margin below a 640x430 picture: one half-width character, 8x16,
    // goes across. In 28 rows it is 1x with its whole padding (4 on each
    // side); in 36 rows 2x, its padding giving way to 2 above and below,
    // with the whole 8 beside.
    struct PaddingCase {
        int window_height_px;
        int scale;
        int padding_y_px;
    };
    PaddingCase const cases[] = {{458, 1, 4}, {466, 2, 2}};
    PictureRect const picture{0, 0, 640, 430};
    auto const glyph = runtime::glyph_for(U'A');
    for (auto const& c : cases) {
        SCOPED_TRACE(c.window_height_px);
        auto const scale = c.scale;
        auto const padding_x_px = margin_notice::PaddingPx * scale;
        auto const notice = place_margin_notice("A", 640, c.window_height_px, picture);
        ASSERT_TRUE(notice.has_value());
        ASSERT_EQ(notice->scale, scale);
        ASSERT_EQ(notice->picture.width, 8 * scale + 2 * padding_x_px);
        ASSERT_EQ(notice->picture.height, 16 * scale + 2 * c.padding_y_px);
        EXPECT_EQ(notice->where.y_px,
                  430 + (c.window_height_px - 430 - notice->picture.height) / 2);
        for (int y = 0; y < notice->picture.height; ++y) {
            for (int x = 0; x < notice->picture.width; ++x) {
                auto const gx = (x - padding_x_px) / scale;
                auto const gy = (y - c.padding_y_px) / scale;
                auto const lit = x >= padding_x_px && gx < 8 && y >= c.padding_y_px && gy < 16 &&
                                 glyph.lit(gx, gy);
                ASSERT_EQ(notice->picture.at(x, y), lit ? margin_notice::TextRgb : 0u)
                    << "at " << x << "," << y;
            }
        }
    }
}

// Two glyphs of different widths, across a margin below the picture and down
// one beside it: each glyph where the one before it ends, and a half-width
// one in the middle of the column. The expected pictures are made from the
// glyphs alone, at places counted here.
TEST(MarginNotice, places_glyphs_one_after_another_across_and_down) {
    struct Placed {
        char32_t c;
        int left_px;
        int top_px;
    };
    struct GlyphCase {
        char const* name;
        int window_width_px;
        int window_height_px;
        int width_px;
        int height_px;
        std::vector<Placed> glyphs;
        int scale = 1;
    };
    // "Aあ" is 24x16 across and 16x32 down, in glyph pixels.
    std::vector<GlyphCase> const cases = {
        // 28 rows below: 1x, padded 4 on every side.
        {"across", 640, 458, 32, 24, {{U'A', 4, 4}, {U'あ', 12, 4}}},
        // 20 columns beside: 1x, padded 2 beside and 4 above and below.
        {"down", 660, 430, 20, 40, {{U'A', 2 + 4, 4}, {U'あ', 2, 20}}},
        // A margin exactly as tall as the glyphs: 1x with no padding across it.
        {"exact margin", 640, 446, 32, 16, {{U'A', 4, 0}, {U'あ', 12, 0}}},
        // 40 columns beside: 2x, padded 4 beside and 8 above and below.
        {"down at 2x", 680, 430, 40, 80, {{U'A', 4 + 8, 8}, {U'あ', 4, 8 + 32}}, 2},
    };
    PictureRect const picture{0, 0, 640, 430};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const notice =
            place_margin_notice("Aあ", c.window_width_px, c.window_height_px, picture);
        ASSERT_TRUE(notice.has_value());
        ASSERT_EQ(notice->scale, c.scale);
        ASSERT_EQ(notice->picture.width, c.width_px);
        ASSERT_EQ(notice->picture.height, c.height_px);
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(c.width_px * c.height_px), 0);
        for (auto const& placed : c.glyphs) {
            auto const glyph = runtime::glyph_for(placed.c);
            for (int y = 0; y < runtime::CellHeightPx * c.scale; ++y) {
                for (int x = 0; x < glyph.width_cells * runtime::CellWidthPx * c.scale; ++x) {
                    if (glyph.lit(x / c.scale, y / c.scale)) {
                        expected[static_cast<std::size_t>((placed.top_px + y) * c.width_px +
                                                          placed.left_px + x)] =
                            margin_notice::TextRgb;
                    }
                }
            }
        }
        for (int y = 0; y < c.height_px; ++y) {
            for (int x = 0; x < c.width_px; ++x) {
                ASSERT_EQ(notice->picture.at(x, y),
                          expected[static_cast<std::size_t>(y * c.width_px + x)])
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(MarginNotice, shows_nothing_without_words_or_without_a_picture) {
    EXPECT_FALSE(place_margin_notice("", 1366, 768, fit_picture(1366, 768, FitMode::Sharp)));
    EXPECT_FALSE(place_margin_notice("保存しました", 1366, 768, PictureRect{}));
}

}  // namespace
