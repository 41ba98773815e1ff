#include "core/glyph_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "core/char_width.h"
#include "core/glyph_data.h"

namespace {

using runtime::Glyph;
using runtime::glyph_for;
using runtime::has_glyph;

constexpr int CellRows = 16;

int width_px(Glyph const& glyph) { return glyph.width_cells * 8; }

int lit_count(Glyph const& glyph) {
    int count = 0;
    for (int y = 0; y < CellRows; ++y) {
        for (int x = 0; x < width_px(glyph); ++x) {
            count += glyph.lit(x, y) ? 1 : 0;
        }
    }
    return count;
}

std::optional<int> lowest_lit_row(Glyph const& glyph) {
    for (int y = CellRows - 1; y >= 0; --y) {
        for (int x = 0; x < width_px(glyph); ++x) {
            if (glyph.lit(x, y)) {
                return y;
            }
        }
    }
    return std::nullopt;
}

std::optional<int> highest_lit_row(Glyph const& glyph) {
    for (int y = 0; y < CellRows; ++y) {
        for (int x = 0; x < width_px(glyph); ++x) {
            if (glyph.lit(x, y)) {
                return y;
            }
        }
    }
    return std::nullopt;
}

bool same_pixels(Glyph const& a, Glyph const& b) {
    return a.width_cells == b.width_cells && std::ranges::equal(a.rows, b.rows);
}

std::string code_point_label(char32_t c) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(c));
    return text.data();
}

TEST(GlyphTable, finds_characters_of_each_source_with_their_width) {
    struct Case {
        char32_t c;
        int width_cells;
    };
    Case const cases[] = {
        {U'A', 1},      {U'g', 1}, {U'~', 1}, {U'\uFF71', 1},  // ｱ half-width katakana
        {U'\u3042', 2},                                        // あ
        {U'\u8DDD', 2},                                        // 距
        {U'\uFF1D', 2},                                        // ＝
        {U'\uFF10', 2},                                        // ０
        {U'\u51DC', 2},                                        // 凜, added to JIS X 0208 in 1990
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(code_point_label(c.c));
        EXPECT_TRUE(has_glyph(c.c));
        Glyph const glyph = glyph_for(c.c);
        EXPECT_EQ(glyph.width_cells, c.width_cells);
        EXPECT_EQ(glyph.rows.size(), static_cast<std::size_t>(CellRows * c.width_cells));
        EXPECT_GT(lit_count(glyph), 4);
    }
}

TEST(GlyphTable, both_spellings_of_a_jis_character_share_its_glyph) {
    struct Case {
        char32_t jis_decoder_form;
        char32_t windows_form;
    };
    Case const cases[] = {
        {U'\u301C', U'\uFF5E'},  // wave dash, full-width tilde
        {U'\u2212', U'\uFF0D'},  // minus sign, full-width hyphen-minus
        {U'\u2015', U'\u2014'},  // horizontal bar, em dash
        {U'\u2016', U'\u2225'},  // double vertical line, parallel to
        {U'\u00A2', U'\uFFE0'},  // cent signs
        {U'\u00A3', U'\uFFE1'},  // pound signs
        {U'\u00AC', U'\uFFE2'},  // not signs
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(code_point_label(c.jis_decoder_form));
        ASSERT_TRUE(has_glyph(c.jis_decoder_form));
        ASSERT_TRUE(has_glyph(c.windows_form));
        Glyph const glyph = glyph_for(c.jis_decoder_form);
        EXPECT_EQ(glyph.width_cells, 2);
        EXPECT_TRUE(same_pixels(glyph, glyph_for(c.windows_form)));
    }
    // The variants are aliases of distinct characters, not one shared glyph.
    EXPECT_FALSE(same_pixels(glyph_for(U'\uFF5E'), glyph_for(U'\uFF0D')));
}

// JIS X 0201 roman draws a yen sign and an overline where ASCII has the
// backslash and the tilde; ASCII must keep its own shapes.
TEST(GlyphTable, ascii_backslash_and_tilde_are_not_the_jis_roman_yen_and_overline) {
    ASSERT_TRUE(has_glyph(U'\u00A5'));
    ASSERT_TRUE(has_glyph(U'\u203E'));
    EXPECT_FALSE(same_pixels(glyph_for(U'\\'), glyph_for(U'\u00A5')));
    EXPECT_FALSE(same_pixels(glyph_for(U'~'), glyph_for(U'\u203E')));

    // A backslash falls from upper left to lower right: its lit pixels in the
    // top half lie left of those in the bottom half. A yen sign is symmetric.
    Glyph const backslash = glyph_for(U'\\');
    std::array<double, 2> x_sum{};
    std::array<int, 2> count{};
    for (int y = 0; y < CellRows; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (backslash.lit(x, y)) {
                auto const half = static_cast<std::size_t>(y < CellRows / 2 ? 0 : 1);
                x_sum[half] += x;
                ++count[half];
            }
        }
    }
    ASSERT_GT(count[0], 0);
    ASSERT_GT(count[1], 0);
    EXPECT_LT(x_sum[0] / count[0] + 2.0, x_sum[1] / count[1]);
}

TEST(GlyphTable, missing_characters_get_an_outline_box_as_wide_as_their_cells) {
    struct Case {
        char32_t c;
        int width_cells;
    };
    Case const cases[] = {
        {U'\u00E9', 1},      // é: Latin-1, not in the table
        {U'\uAC00', 2},      // a Hangul syllable: wide, not in JIS X 0208
        {U'\U00020B9F', 2},  // a JIS X 0213 kanji outside JIS X 0208
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(code_point_label(c.c));
        EXPECT_FALSE(has_glyph(c.c));
        EXPECT_EQ(runtime::cell_width(c.c), c.width_cells);
        Glyph const glyph = glyph_for(c.c);
        ASSERT_EQ(glyph.width_cells, c.width_cells);
        ASSERT_EQ(glyph.rows.size(), static_cast<std::size_t>(CellRows * c.width_cells));
        int const right = width_px(glyph) - 2;
        // The outline, one pixel in from the edges, with an empty inside.
        EXPECT_TRUE(glyph.lit(1, 1));
        EXPECT_TRUE(glyph.lit(right, 1));
        EXPECT_TRUE(glyph.lit(1, CellRows - 2));
        EXPECT_TRUE(glyph.lit(right, CellRows - 2));
        EXPECT_FALSE(glyph.lit(0, CellRows / 2));
        EXPECT_FALSE(glyph.lit(width_px(glyph) / 2, 0));
        EXPECT_FALSE(glyph.lit(width_px(glyph) / 2, CellRows / 2));
    }
}

TEST(GlyphTable, code_points_beyond_unicode_get_a_box_without_reading_out_of_the_table) {
    for (char32_t const c :
         {char32_t{0}, char32_t{0xD800}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        SCOPED_TRACE(code_point_label(c));
        EXPECT_FALSE(has_glyph(c));
        Glyph const glyph = glyph_for(c);
        EXPECT_EQ(glyph.rows.size(), static_cast<std::size_t>(CellRows * glyph.width_cells));
        EXPECT_GT(lit_count(glyph), 0);
    }
}

TEST(GlyphTable, spaces_are_blank) {
    struct Case {
        char32_t c;
        int width_cells;
    };
    for (auto const& c : {Case{U' ', 1}, Case{U'\u3000', 2}}) {
        SCOPED_TRACE(code_point_label(c.c));
        EXPECT_TRUE(has_glyph(c.c));
        Glyph const glyph = glyph_for(c.c);
        EXPECT_EQ(glyph.width_cells, c.width_cells);
        EXPECT_EQ(lit_count(glyph), 0);
    }
}

// Every entry's bitmap lies inside the data, so a glyph's pixels are rows
// 0..15 of its own cell and never its neighbour's bytes.
TEST(GlyphTable, every_entry_is_sorted_and_holds_sixteen_rows_inside_the_data) {
    std::span<runtime::glyph_data::GlyphIndexEntry const> const index{
        runtime::glyph_data::GlyphIndex, runtime::glyph_data::GlyphIndexSize};
    ASSERT_GT(index.size(), 7000u);
    for (std::size_t i = 0; i < index.size(); ++i) {
        auto const& entry = index[i];
        SCOPED_TRACE(code_point_label(entry.code_point));
        ASSERT_TRUE(entry.width_cells == 1 || entry.width_cells == 2);
        ASSERT_LE(entry.bitmap_offset + CellRows * entry.width_cells,
                  runtime::glyph_data::GlyphBitmapsSize);
        if (i > 0) {
            ASSERT_LT(index[i - 1].code_point, entry.code_point);
        }
        Glyph const glyph = glyph_for(entry.code_point);
        ASSERT_EQ(glyph.rows.data(), runtime::glyph_data::GlyphBitmaps + entry.bitmap_offset);
        ASSERT_EQ(glyph.rows.size(), static_cast<std::size_t>(CellRows * glyph.width_cells));
    }
}

// Glyphs sit on the font's baseline as in a terminal: letters without
// descenders end on one row, descenders go below it, and the full-width low
// line, long vowel mark and macron stack from bottom to top.
TEST(GlyphTable, glyphs_sit_on_the_font_baseline) {
    auto const baseline_row = lowest_lit_row(glyph_for(U'A'));
    ASSERT_TRUE(baseline_row.has_value());
    EXPECT_GT(*baseline_row, 10);
    EXPECT_LT(*baseline_row, CellRows - 1);
    for (char32_t const c : {U'H', U'x', U'0', U'.'}) {
        SCOPED_TRACE(code_point_label(c));
        EXPECT_EQ(lowest_lit_row(glyph_for(c)), baseline_row);
    }
    for (char32_t const c : {U'g', U'p', U'y'}) {
        SCOPED_TRACE(code_point_label(c));
        EXPECT_GT(lowest_lit_row(glyph_for(c)).value_or(0), *baseline_row);
    }
    EXPECT_LT(highest_lit_row(glyph_for(U'\'')).value_or(CellRows),
              highest_lit_row(glyph_for(U'x')).value_or(0));

    auto const low_line = highest_lit_row(glyph_for(U'\uFF3F'));
    auto const long_vowel = highest_lit_row(glyph_for(U'\u30FC'));
    auto const macron = highest_lit_row(glyph_for(U'\uFFE3'));
    ASSERT_TRUE(low_line && long_vowel && macron);
    EXPECT_GT(*low_line, 12);
    EXPECT_LT(*macron, 3);
    EXPECT_LT(*macron, *long_vowel);
    EXPECT_LT(*long_vowel, *low_line);
}

}  // namespace
