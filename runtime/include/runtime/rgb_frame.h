#pragma once

#include <cstdint>
#include <vector>

#include "runtime/geometry.h"

namespace runtime {

// The picture as a backend shows it: row-major 0x00RRGGBB pixels.
struct RgbFrame {
    int width = ScreenWidthPx;
    int height = ScreenHeightPx;
    std::vector<std::uint32_t> pixels =
        std::vector<std::uint32_t>(static_cast<std::size_t>(ScreenWidthPx) * ScreenHeightPx, 0);

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

}  // namespace runtime
