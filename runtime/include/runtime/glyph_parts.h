#pragma once

#include <cstdint>
#include <span>

namespace runtime {

// A build may carry only part of the glyph table and take the rest later, as
// a file of its own (the page does: tools/glyph_split.cpp writes both). The
// file holds, little-endian: the four bytes "LGT1", the number of entries N
// (32 bits), N entries of three 32-bit words (code point, offset of its 16
// rows in the bitmaps, width in cells: 1 or 2), the size of the bitmaps in
// bytes (32 bits) and the bitmaps. Entries are sorted by code point with no
// repeats, and every entry's rows lie inside the bitmaps.
//
// Adds the glyphs of such a file to the table; a code point the table has
// keeps its own glyph. Returns false, and adds nothing, for bytes that are
// not such a file. Not for use while another thread draws text.
bool add_glyph_part(std::span<std::uint8_t const> file);

// Whether the table has a glyph of its own for c (built in or added).
bool has_own_glyph(char32_t c);

}  // namespace runtime
