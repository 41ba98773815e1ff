#pragma once

#include <cstdint>
#include <cstdio>

namespace runtime::headless {

// Writes 8-bit samples, row by row, as a PNG file into `out`: 3 channels
// (RGB) or 4 (RGBA). Returns false when encoding or writing failed; a short
// write leaves errno set. The Linux build encodes with libpng, the Windows
// build with stb_image_write: the same pixels, though not the same bytes.
bool encode_png(std::FILE* out, int width, int height, int channels, std::uint8_t const* samples);

}  // namespace runtime::headless
