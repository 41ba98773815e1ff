#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/rgb_frame.h"

namespace runtime::io {

// Writes the picture as an 8-bit RGB PNG, whole or not at all (see
// whole_file.h). On failure returns false with the reason in words ("PNG
// encoding failed", "No space left on device"), as write_whole_file does,
// and the file that was at the path before is kept.
bool write_png(std::string const& path, RgbFrame const& frame, std::string& reason);

// The picture as the bytes of an 8-bit RGB PNG file, in memory; false when
// it cannot be encoded.
bool encode_png_picture(RgbFrame const& frame, std::vector<std::byte>& png);

// Writes 8-bit samples, row by row, as a PNG: 3 channels (RGB) or 4 (RGBA).
// Same contract as write_png; `samples` holds width * height * channels bytes.
bool write_png_samples(std::string const& path, int width, int height, int channels,
                       std::span<std::uint8_t const> samples, std::string& reason);

// Writes text as it is. Same contract as write_png.
bool write_text_file(std::string const& path, std::string const& text, std::string& reason);

}  // namespace runtime::io
