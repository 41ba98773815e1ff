#pragma once

#include <cstdint>
#include <vector>

#include "runtime/rgb_frame.h"

namespace runtime::web {

// The frame as a canvas's ImageData holds it: four bytes a pixel, red, green,
// blue and an opaque alpha, rows top to bottom. The buffer is resized to fit.
void to_rgba(RgbFrame const& frame, std::vector<std::uint8_t>& rgba);

}  // namespace runtime::web
