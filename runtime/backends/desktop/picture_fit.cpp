/*
 * Works out whole-number window scales from the usable display area, where the tighter of width
 * and height decides.
 */
#include "picture_fit.h"

#include <algorithm>

#include "runtime/geometry.h"

namespace runtime::desktop {

int default_scale(int usable_width_px, int usable_height_px) {
    // 640 f <= 0.9 w, in whole numbers: f <= 9 w / 6400.
    auto const across = 9LL * std::max(usable_width_px, 0) / (10LL * ScreenWidthPx);
    auto const down = 9LL * std::max(usable_height_px, 0) / (10LL * ScreenHeightPx);
    return static_cast<int>(std::max(1LL, std::min(across, down)));
}

int fitting_scale(int requested, int usable_width_px, int usable_height_px) {
    // Negative sizes count as 0, so the result is then 1.
    auto const fitting = std::min(std::max(usable_width_px, 0) / ScreenWidthPx,
                                  std::max(usable_height_px, 0) / ScreenHeightPx);
    return std::max(1, std::min(requested, fitting));
}

}  // namespace runtime::desktop
