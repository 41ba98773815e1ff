#pragma once

// What the rasteriser tests share: the ink they draw in, an empty picture of
// their usual 8x6 framebuffer, random coordinates that hit rounding ties, and
// the pixel rule and clipped plot that the reference shapes are written with.
// The references deliberately do not use the rasterisers' own helpers.

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "core/framebuffer.h"
#include "pixel_picture.h"

namespace test {

constexpr runtime::ColorIndex Ink = 1;

inline std::string const Empty8x6 = picture_rows({
    "........",
    "........",
    "........",
    "........",
    "........",
    "........",
});

// A random multiple of 1/4 in [low, high]: exact in float after any shift
// by a whole number, and half of its values are rounding ties.
inline float random_quarter(std::mt19937& rng, int low, int high) {
    auto const span = static_cast<std::uint32_t>((high - low) * 4 + 1);
    return static_cast<float>(low) + static_cast<float>(rng() % span) / 4.0F;
}

inline std::int64_t pixel_of(float v) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) + 0.5));
}

inline void plot_if_inside(runtime::Framebuffer& fb, std::int64_t x, std::int64_t y) {
    if (x >= 0 && y >= 0 && x < fb.width() && y < fb.height()) {
        fb.plot(static_cast<int>(x), static_cast<int>(y), Ink);
    }
}

}  // namespace test
