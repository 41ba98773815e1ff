#include <algorithm>
#include <cmath>

#include "core/raster.h"
#include "core/raster_pixels.h"

namespace runtime {

void fill_box(Framebuffer& fb, Point a, Point b, ColorIndex color) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
        return;
    }
    // Clamping in double before any integer conversion keeps huge corners
    // exact: a corner beyond an edge only ever stands for that edge.
    double const ax = pixel_of(a.x);
    double const ay = pixel_of(a.y);
    double const bx = pixel_of(b.x);
    double const by = pixel_of(b.y);
    double const left = std::max(std::min(ax, bx), 0.0);
    double const right = std::min(std::max(ax, bx), static_cast<double>(fb.width() - 1));
    double const top = std::max(std::min(ay, by), 0.0);
    double const bottom = std::min(std::max(ay, by), static_cast<double>(fb.height() - 1));
    if (left > right || top > bottom) {
        return;
    }
    int const x0 = static_cast<int>(left);
    int const x1 = static_cast<int>(right);
    int const y1 = static_cast<int>(bottom);
    for (int y = static_cast<int>(top); y <= y1; ++y) {
        fb.fill_span(y, x0, x1, color);
    }
}

}  // namespace runtime
