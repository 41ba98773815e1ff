#pragma once

#include <cstdint>
#include <vector>

namespace runtime::desktop {

// A square picture with straight (not premultiplied) alpha: row-major
// 0xAARRGGBB pixels.
struct IconImage {
    int size_px = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_px) +
                      static_cast<std::size_t>(x)];
    }
};

// Where the icon's parts lie, in fractions of its side, x right, y down.
struct IconLayout {
    double point_a_x = 0.32;
    double point_b_x = 0.68;
    double baseline_y = 0.56;
    double bisector_x = 0.5;
    // Both circles have this radius, which makes them cross well inside
    // the square, above and below the baseline.
    double circle_radius = 0.26;
};

// The program's icon: on a black rounded square, the points A and B on
// their baseline in the lesson's colours, the two circles of equal radius
// around them and the perpendicular bisector through their crossings. Small
// sizes leave the circles out. Edges are smoothed by supersampling. A size
// below 1 gives an empty image.
IconImage draw_program_icon(int size_px);

}  // namespace runtime::desktop
