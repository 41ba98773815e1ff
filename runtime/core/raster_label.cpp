#include <cmath>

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
            for (int x = 0; x < width_px; ++x) {
                auto const px = x0 + x;
                if (px >= 0 && px < fb.width() && glyph.lit(x, y)) {
                    fb.plot(static_cast<int>(px), static_cast<int>(py), color);
                }
            }
        }
        x0 += width_px;
    }
}

}  // namespace runtime
