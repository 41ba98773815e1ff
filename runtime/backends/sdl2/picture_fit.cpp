/*
 * Places the lesson's picture in a drawable, by a whole factor where one fits and by smooth
 * shrinking where none does, and picks the whole factor with which a new window starts.
 */
#include "sdl2/picture_fit.h"

#include <algorithm>

#include "runtime/geometry.h"

namespace runtime::sdl2 {

PictureRect fit_picture(int drawable_width_px, int drawable_height_px) {
    PictureRect rect;
    if (drawable_width_px <= 0 || drawable_height_px <= 0) {
        return rect;
    }
    // Integer division makes this 0 as soon as either side is smaller than the picture, which
    // selects the shrinking branch.
    auto const factor =
        std::min(drawable_width_px / ScreenWidthPx, drawable_height_px / ScreenHeightPx);
    if (factor >= 1) {
        rect.width_px = ScreenWidthPx * factor;
        rect.height_px = ScreenHeightPx * factor;
    } else {
        // Below 1x the picture keeps its proportions: the narrower side of
        // the drawable decides, in whole pixels, never less than one.
        rect.smooth = true;
        // Cross-multiplied aspect ratios, compared without rounding; 64 bits hold the products of
        // a long, thin drawable.
        if (static_cast<long long>(drawable_width_px) * ScreenHeightPx <=
            static_cast<long long>(drawable_height_px) * ScreenWidthPx) {
            rect.width_px = drawable_width_px;
            rect.height_px = std::max(1, drawable_width_px * ScreenHeightPx / ScreenWidthPx);
        } else {
            rect.height_px = drawable_height_px;
            rect.width_px = std::max(1, drawable_height_px * ScreenWidthPx / ScreenHeightPx);
        }
    }
    rect.x_px = (drawable_width_px - rect.width_px) / 2;
    rect.y_px = (drawable_height_px - rect.height_px) / 2;
    return rect;
}

int default_scale(int usable_width_px, int usable_height_px) {
    // 640 f <= 0.9 w, in whole numbers: f <= 9 w / 6400.
    auto const across = 9LL * std::max(usable_width_px, 0) / (10LL * ScreenWidthPx);
    // A width of 1920 gives 17280 / 6400 = 2; the smaller of both axes wins, and negative sizes
    // count as 0, so yield 1.
    auto const down = 9LL * std::max(usable_height_px, 0) / (10LL * ScreenHeightPx);
    return static_cast<int>(std::max(1LL, std::min(across, down)));
}

}  // namespace runtime::sdl2
