#include <bit>
#include <cmath>
#include <cstddef>

#include "core/glyph_table.h"
#include "core/raster.h"
#include "core/raster_pixels.h"

namespace runtime {

void draw_label(Framebuffer& fb, Point top_left, std::u32string_view text, ColorIndex color) {
    auto const left = pixel_of(top_left.x);
    auto const top = pixel_of(top_left.y);
    // A label wholly outside draws nothing; this bound also keeps the integer
    // arithmetic below far from overflow.
    if (!std::isfinite(left) || !std::isfinite(top) || top <= -CellHeightPx || top >= fb.height() ||
        left >= fb.width() || left < -1e6) {
        return;
    }
    auto x0 = static_cast<long long>(left);
    auto const y0 = static_cast<long long>(top);
    for (char32_t const c : text) {
        if (x0 >= fb.width()) {
            break;
        }
        auto const glyph = glyph_for(c);
        auto const width_px = glyph.width_cells * CellWidthPx;
        for (int y = 0; y < CellHeightPx; ++y) {
            auto const py = y0 + y;
            if (py < 0 || py >= fb.height()) {
                continue;
            }
            // The row's dots with the leftmost in the highest bit; only the
            // lit ones are visited, from left to right.
            unsigned bits = 0;
            for (int cell = 0; cell < glyph.width_cells; ++cell) {
                bits = (bits << 8) |
                       glyph.rows[static_cast<std::size_t>(y * glyph.width_cells + cell)];
            }
            while (bits != 0) {
                auto const highest = std::bit_width(bits) - 1;
                bits &= ~(1u << highest);
                auto const px = x0 + (width_px - 1 - highest);
                if (px >= 0 && px < fb.width()) {
                    fb.plot(static_cast<int>(px), static_cast<int>(py), color);
                }
            }
        }
        x0 += width_px;
    }
}

}  // namespace runtime
