/*
 * Checks the single-precision number and its array, the text functions, the trace writer, and how
 * labels and text become pixels. Each test builds its own objects and shares none, so the tests
 * can run in any order. The drawing tests take their expected pixels from the glyph table itself,
 * so they check placement and colour, not the shape of a character.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/compositor.h"
#include "core/glyph_table.h"
#include "core/raster.h"
#include "runtime/palette.h"
#include "runtime/single_array.h"
#include "runtime/text_functions.h"
#include "runtime/trace.h"

namespace {

using runtime::Fault;
using runtime::Single;
using runtime::SingleArray;

TEST(SingleArray, stores_within_and_grows_past_its_bound) {
    SingleArray points(30);
    points.set(30, 5);
    EXPECT_EQ(points.get(30), 5.0);
    points.set(31, 7);  // a 31st point grows the array
    EXPECT_GE(points.upper_bound(), 31);
    EXPECT_EQ(points.get(31), 7.0);
    EXPECT_EQ(points.get(30), 5.0);
    points.set(1.4, 2);  // an index is rounded
    EXPECT_EQ(points.get(1), 2.0);
}

TEST(SingleArray, indexes_outside_never_reach_memory) {
    SingleArray points(30);
    EXPECT_THROW(points.set(-1, 1), Fault);
    // Rounding comes before the range check: -0.6 becomes -1 and faults. A read does not grow the
    // array, so get(200) faults on a bound of 30 where a store at 31 succeeds.
    EXPECT_THROW(points.get(-0.6), Fault);
    EXPECT_THROW(points.get(200), Fault);
    EXPECT_THROW(points.set(1e30, 1), Fault);
    EXPECT_THROW(points.set(std::nan(""), 1), Fault);
    EXPECT_THROW(points.set(SingleArray::MaxUpperBound + 1.0, 1), Fault);
}

TEST(Single, stores_round_to_single_precision_and_overflow_faults) {
    Single const tenth = 0.1;
    EXPECT_EQ(tenth.value(), 0.1f);
    // 51 * 15 / 400 + 0.1 worked out in double, with 0.1 as a single constant.
    double const lower = Single(51) * 15 / 400 + 0.1f;
    // 51 * 15 / 400 is 1.9125, so the sum is 2.0125. Whole-number division would give 1 and a sum
    // of 1.1.
    EXPECT_GT(lower, 2.0);
    EXPECT_EQ(Single(lower).value(), static_cast<float>(lower));
    EXPECT_THROW(Single{1e39}, Fault);
    EXPECT_THROW(Single{std::nan("")}, Fault);
    EXPECT_EQ(Single(3.4028234e38).value(), 3.4028234e38f);
}

TEST(TextFunctions, right_val_and_space) {
    EXPECT_EQ(runtime::right_text("12:34:56", 2), "56");
    // The count is in characters, not bytes: each kana takes three bytes in UTF-8.
    EXPECT_EQ(runtime::right_text("あいう", 2), "いう");
    EXPECT_EQ(runtime::right_text("ab", 5), "ab");
    EXPECT_EQ(runtime::text_value("07"), 7.0);
    EXPECT_EQ(runtime::text_value("xy"), 0.0);
    EXPECT_EQ(runtime::spaces(3), "   ");
    EXPECT_EQ(runtime::spaces(-2), "");
}

TEST(Trace, writes_json_lines_with_exact_singles_and_escaped_texts) {
    std::ostringstream out;
    runtime::Trace trace(&out);
    trace.write(
        1'234'567, "stage",
        {{"stage", "two-point"}, {"AX", 0.1f}, {"n", std::int64_t{3}}, {"key", "\"\\\x01"}});
    // 1'234'567 microseconds come out as seconds, and 0.1f as 0.1 rather than the longer digits of
    // its value in double.
    EXPECT_EQ(out.str(),
              "{\"t\":1.234567,\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":0.1,\"n\":3,"
              "\"key\":\"\\\"\\\\\\u0001\"}\n");
    runtime::Trace silent;
    silent.write(0, "beep");
    EXPECT_FALSE(silent.enabled());
}

TEST(Label, draws_lit_glyph_pixels_and_leaves_the_rest) {
    runtime::Framebuffer fb(20, 18);
    runtime::fill_box(fb, {0, 0}, {19, 17}, 4);
    // Column 1.6 rounds to 2, so the 16 by 16 glyph covers x 2 to 17 and y 1 to 16, with
    // background left on every side.
    runtime::draw_label(fb, {1.6f, 1}, U"Ａ", 11);
    auto const glyph = runtime::glyph_for(U'Ａ');
    ASSERT_EQ(glyph.width_cells, 2);
    int lit = 0;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 20; ++x) {
            auto const inside = x >= 2 && x < 18 && y >= 1 && y < 17;
            auto const expected = inside && glyph.lit(x - 2, y - 1) ? 11 : 4;
            ASSERT_EQ(fb.at(x, y), expected) << x << "," << y;
            lit += expected == 11;
        }
    }
    // A glyph with no lit pixel would pass the loop above, so some must be lit.
    EXPECT_GT(lit, 10);
}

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
            // Only the first cell, x 0 to 7, holds a character; the second shows the drawing
            // alone.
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
