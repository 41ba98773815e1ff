#pragma once

// The glyph data built from the Shinonome fonts by tools/glyph_table_gen.cpp.
// Only glyph_table.cpp and the generated source include this header.

#include <cstddef>
#include <cstdint>

namespace runtime::glyph_data {

// Where the glyph of one code point lies in GlyphBitmaps: 16 rows of
// width_cells bytes starting at bitmap_offset. Several entries may share one
// bitmap (the CP932 spellings of a JIS X 0208 character).
struct GlyphIndexEntry {
    char32_t code_point;
    std::uint32_t bitmap_offset;
    std::uint32_t width_cells;
};

// Every glyph's rows, most significant bit the leftmost pixel, row 0 the top
// of the cell.
extern std::uint8_t const GlyphBitmaps[];
extern std::size_t const GlyphBitmapsSize;

// One entry per code point, sorted by code_point with no duplicates.
extern GlyphIndexEntry const GlyphIndex[];
extern std::size_t const GlyphIndexSize;

}  // namespace runtime::glyph_data
