/*
 * Finds a code point's 16 pixel rows in the generated tables, or falls back to an outline box
 * computed at compile time. glyph_for and has_glyph share one search, so has_glyph is false for
 * exactly the characters that glyph_for answers with a box. The rows handed out are views of
 * static data: nothing is copied, and they stay valid while the program runs.
 */
#include "core/glyph_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/char_width.h"
#include "core/glyph_data.h"

namespace runtime {

namespace {

constexpr int CellHeightRows = 16;

// An outline rectangle one pixel in from every edge of a cell width_cells
// wide, so a missing character still shows where it stands and how wide it is.
template <int WidthCells>
constexpr std::array<std::uint8_t, CellHeightRows * WidthCells> make_replacement_box() {
    std::array<std::uint8_t, CellHeightRows * WidthCells> rows{};
    constexpr int WidthPx = WidthCells * 8;
    auto set = [&rows](int x, int y) {
        auto& byte = rows[static_cast<std::size_t>(y * WidthCells + x / 8)];
        // Bit 7 is the leftmost pixel, as Glyph::lit reads it: x = 9 in a wide cell sets 0x40 in
        // the row's second byte.
        byte = static_cast<std::uint8_t>(byte | (0x80u >> (x % 8)));
    };
    for (int x = 1; x < WidthPx - 1; ++x) {
        set(x, 1);
        set(x, CellHeightRows - 2);
    }
    for (int y = 1; y < CellHeightRows - 1; ++y) {
        set(1, y);
        set(WidthPx - 2, y);
    }
    return rows;
}

constexpr auto NarrowReplacementBox = make_replacement_box<1>();
constexpr auto WideReplacementBox = make_replacement_box<2>();

std::span<glyph_data::GlyphIndexEntry const> glyph_index() {
    return {glyph_data::GlyphIndex, glyph_data::GlyphIndexSize};
}

glyph_data::GlyphIndexEntry const* find_entry(char32_t c) {
    auto const index = glyph_index();
    // The binary search relies on GlyphIndex being sorted. It yields the first entry not below c,
    // which may be the end or a later character, so both are ruled out before use.
    auto const entry =
        std::lower_bound(index.begin(), index.end(), c,
                         [](glyph_data::GlyphIndexEntry const& candidate, char32_t wanted) {
                             return candidate.code_point < wanted;
                         });
    if (entry == index.end() || entry->code_point != c) {
        return nullptr;
    }
    return &*entry;
}

}  // namespace

Glyph glyph_for(char32_t c) {
    if (auto const* entry = find_entry(c); entry != nullptr) {
        int const width_cells = static_cast<int>(entry->width_cells);
        std::span<std::uint8_t const> const bitmaps{glyph_data::GlyphBitmaps,
                                                    glyph_data::GlyphBitmapsSize};
        return Glyph{width_cells,
                     bitmaps.subspan(entry->bitmap_offset,
                                     static_cast<std::size_t>(CellHeightRows * width_cells))};
    }
    if (cell_width(c) >= 2) {
        return Glyph{2, WideReplacementBox};
    }
    return Glyph{1, NarrowReplacementBox};
}

bool has_glyph(char32_t c) { return find_entry(c) != nullptr; }

}  // namespace runtime
