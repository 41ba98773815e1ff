#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rgb_frame.h"

namespace runtime::web {

// The frame as a canvas's ImageData holds it: four bytes a pixel, red, green,
// blue and an opaque alpha, rows top to bottom. The buffer is resized to fit.
void to_rgba(RgbFrame const& frame, std::vector<std::uint8_t>& rgba);

// The same for a block of 0x00RRGGBB pixels, width_px x height_px, whose
// rows are stride_px pixels apart, into out, whose rows are out_stride_px
// pixels (four bytes each) apart.
void to_rgba(std::uint32_t const* pixels, std::size_t stride_px, int width_px, int height_px,
             std::uint8_t* out, std::size_t out_stride_px);

}  // namespace runtime::web
