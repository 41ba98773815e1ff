#pragma once

// What the rasteriser tests share: the ink they draw in, pictures of a
// framebuffer with nothing drawn, random coordinates that hit rounding ties,
// and the pixel rule and clipped plot that the reference shapes are written
// with. The references deliberately do not use the rasterisers' own helpers.
// The raster test files are written inside namespace test, so these names and
// those of pixel_picture.h read bare there.

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "core/framebuffer.h"
#include "pixel_picture.h"

namespace test {

using runtime::ColorIndex;
using runtime::Framebuffer;
using runtime::Point;

constexpr ColorIndex Ink = 1;

// The picture of a framebuffer of that size with no pixel lit.
inline std::string empty_picture(int width, int height) {
    std::string picture;
    for (int y = 0; y < height; ++y) {
        picture += std::string(static_cast<std::size_t>(width), '.') + '\n';
    }
    return picture;
}

inline std::string const Empty8x6 = empty_picture(8, 6);

// A random multiple of 1/4 in [low, high]: exact in float after any shift
// by a whole number, and half of its values are rounding ties.
inline float random_quarter(std::mt19937& rng, int low, int high) {
    auto const span = static_cast<std::uint32_t>((high - low) * 4 + 1);
    return static_cast<float>(low) + static_cast<float>(rng() % span) / 4.0F;
}

inline std::int64_t pixel_of(float v) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) + 0.5));
}

inline void plot_if_inside(Framebuffer& fb, std::int64_t x, std::int64_t y) {
    if (x >= 0 && y >= 0 && x < fb.width() && y < fb.height()) {
        fb.plot(static_cast<int>(x), static_cast<int>(y), Ink);
    }
}

}  // namespace test
