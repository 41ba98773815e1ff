#pragma once

// From logical coordinates to whole pixels, as every rasteriser takes them:
// the rule that names a coordinate's pixel, the range of rounded coordinates
// that is drawn exactly, and the 128-bit integers the exact arithmetic runs in.
// Internal to the rasterisers.

#include <cmath>

namespace runtime {

// Products of coordinates within the exact range need more than 64 bits.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

// The pixel that v names: floor(v + 0.5), so halves round up. It is exact
// for every float v: where v + 0.5 is not a double, v is a whole number so
// large that the sum rounds back to v. A non-finite v gives a non-finite
// pixel.
inline double pixel_of(double v) { return std::floor(v + 0.5); }

// Rounded coordinates up to this magnitude are drawn exactly. Each rasteriser
// says why its arithmetic has room for them.
constexpr double ExactCoordinateLimit = 1152921504606846976.0;  // 2^60

// Whether a rounded coordinate lies in the exact range; false for NaN.
inline bool within_exact_range(double pixel) {
    return pixel >= -ExactCoordinateLimit && pixel <= ExactCoordinateLimit;
}

}  // namespace runtime
