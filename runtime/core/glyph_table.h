#pragma once

#include <cstdint>
#include <span>

namespace runtime {

// A 16-dot glyph: 16 rows of width_cells bytes each, most significant bit the
// leftmost pixel. width_cells is 1 (8x16) or 2 (16x16).
struct Glyph {
    int width_cells = 1;
    std::span<std::uint8_t const> rows;

    bool lit(int x, int y) const {
        auto const byte = rows[static_cast<std::size_t>(y * width_cells + x / 8)];
        return ((byte >> (7 - x % 8)) & 1u) != 0;
    }
};

// The glyph of a code point, from the table built into the program. A code
// point the table lacks gets a visible replacement box as wide as
// cell_width(c) says.
Glyph glyph_for(char32_t c);

// Whether the built-in table has a glyph of its own for c.
bool has_glyph(char32_t c);

}  // namespace runtime
