/*
 * Composes a 16 by 16 drawing filled with one colour and a text layer of two cells into a frame,
 * and checks that lit glyph pixels, then the cursor bar, cover the drawing while it shows through
 * elsewhere.
 */
#include "core/compositor.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/glyph_table.h"
#include "core/raster.h"
#include "runtime/palette.h"

namespace {

TEST(Compositor, text_shows_its_lit_pixels_over_the_drawing) {
    runtime::Framebuffer drawing(16, 16);
    runtime::fill_box(drawing, {0, 0}, {15, 15}, 2);
    runtime::TextLayer text(2, 1);
    text.set_color(14);
    text.print(U"H");
    runtime::RgbFrame frame;
    runtime::compose(drawing, text, std::nullopt, frame);
    auto const glyph = runtime::glyph_for(U'H');
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The second cell holds no text; x < 8 also keeps lit() within the first cell.
            auto const expected =
                x < 8 && glyph.lit(x, y) ? runtime::rgb_of(14) : runtime::rgb_of(2);
            ASSERT_EQ(frame.at(x, y), expected) << x << "," << y;
        }
    }
    // The input cursor is a bar under its cell.
    runtime::compose(drawing, text, runtime::CursorMark{1, 0, 7}, frame);
    EXPECT_EQ(frame.at(9, 15), runtime::rgb_of(7));
    EXPECT_EQ(frame.at(9, 13), runtime::rgb_of(2));
}

}  // namespace
