/*
 * Builds the picture in three passes over one buffer, each painting over the one before: the
 * drawing, the lit glyph pixels, then the cursor bar. The output takes the drawing's size first,
 * because the colour pass writes straight into its pixels and the later passes clip against its
 * width and height.
 */
#include "core/compositor.h"

#include <algorithm>

#include "core/glyph_table.h"
#include "runtime/palette.h"

namespace runtime {
namespace {

void put(RgbFrame& out, int x, int y, std::uint32_t rgb) {
    // Text cells or a cursor may reach past the drawing. Without the x test, a pixel at x = width
    // would land at the start of the next row.
    if (x >= 0 && y >= 0 && x < out.width && y < out.height) {
        out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                   static_cast<std::size_t>(x)] = rgb;
    }
}

}  // namespace

void compose(Framebuffer const& drawing, TextLayer const& text, std::optional<CursorMark> cursor,
             RgbFrame& out) {
    out.width = drawing.width();
    out.height = drawing.height();
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    std::transform(drawing.pixels().begin(), drawing.pixels().end(), out.pixels.begin(),
                   [](ColorIndex color) { return rgb_of(color); });

    for (int row = 0; row < text.rows(); ++row) {
        for (int column = 0; column < text.columns(); ++column) {
            auto const& cell = text.cell(column, row);
            // A wide glyph is drawn whole from its left cell, so its other half is skipped here.
            if (cell.part != CellPart::Single && cell.part != CellPart::WideLeft) {
                continue;
            }
            auto const glyph = glyph_for(cell.ch);
            auto const rgb = rgb_of(cell.color);
            for (int y = 0; y < CellHeightPx; ++y) {
                for (int x = 0; x < glyph.width_cells * CellWidthPx; ++x) {
                    if (glyph.lit(x, y)) {
                        put(out, column * CellWidthPx + x, row * CellHeightPx + y, rgb);
                    }
                }
            }
        }
    }

    if (cursor) {
        auto const rgb = rgb_of(cursor->color);
        // The bar fills the cell's bottom two pixel rows and stays one cell wide, even under a
        // wide character.
        for (int y = CellHeightPx - 2; y < CellHeightPx; ++y) {
            for (int x = 0; x < CellWidthPx; ++x) {
                put(out, cursor->column * CellWidthPx + x, cursor->row * CellHeightPx + y, rgb);
            }
        }
    }
}

}  // namespace runtime
