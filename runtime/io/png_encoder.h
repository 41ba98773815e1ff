#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace runtime::io {

// Encodes 8-bit samples, row by row, as a PNG file's bytes, appended to
// `out`: 3 channels (RGB) or 4 (RGBA). Returns false when encoding failed
// (out of memory). The Linux build encodes with libpng, the Windows build
// with stb_image_write: the same pixels, though not the same bytes.
bool encode_png(std::vector<std::byte>& out, int width, int height, int channels,
                std::uint8_t const* samples);

// The Windows build's encoder under a name of its own, so that a native
// build that has it beside libpng's (the tests') calls this one, not the
// other. Same contract as encode_png.
bool encode_png_with_stb(std::vector<std::byte>& out, int width, int height, int channels,
                         std::uint8_t const* samples);

}  // namespace runtime::io
