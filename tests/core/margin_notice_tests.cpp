#include "runtime/margin_notice.h"

#include <gtest/gtest.h>

#include <string>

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
        // A window a little taller than the picture: 20 pixels below hold
        // no padded row at 1x (24), so nothing shows.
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

TEST(MarginNotice, draws_each_glyph_pixel_as_a_block_of_its_factor_inside_the_padding) {
    // A 64-pixel margin below a 640x430 picture: one half-width character,
    // 8x16 and 16x24 padded, goes across at 2x (48 of 64 rows).
    PictureRect const picture{0, 0, 640, 430};
    auto const notice = place_margin_notice("A", 640, 494, picture);
    ASSERT_TRUE(notice.has_value());
    auto const scale = 2;
    ASSERT_EQ(notice->picture.width, (8 + 2 * margin_notice::PaddingPx) * scale);
    ASSERT_EQ(notice->picture.height, (16 + 2 * margin_notice::PaddingPx) * scale);
    auto const glyph = runtime::glyph_for(U'A');
    for (int y = 0; y < notice->picture.height; ++y) {
        for (int x = 0; x < notice->picture.width; ++x) {
            auto const gx = x / scale - margin_notice::PaddingPx;
            auto const gy = y / scale - margin_notice::PaddingPx;
            auto const lit = gx >= 0 && gx < 8 && gy >= 0 && gy < 16 && glyph.lit(gx, gy);
            ASSERT_EQ(notice->picture.at(x, y), lit ? margin_notice::TextRgb : 0u)
                << "at " << x << "," << y;
        }
    }
}

TEST(MarginNotice, shows_nothing_without_words_or_without_a_picture) {
    EXPECT_FALSE(place_margin_notice("", 1366, 768, fit_picture(1366, 768, FitMode::Sharp)));
    EXPECT_FALSE(place_margin_notice("保存しました", 1366, 768, PictureRect{}));
}

}  // namespace
