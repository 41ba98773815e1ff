#pragma once

#include <string>

#include "runtime/rgb_frame.h"

namespace runtime::headless {

// Writes the picture as an 8-bit RGB PNG. On failure returns false with a
// reason, and leaves no partial file behind.
bool write_png(std::string const& path, RgbFrame const& frame, std::string& error);

// Writes text as it is. Same contract as write_png.
bool write_text_file(std::string const& path, std::string const& text, std::string& error);

}  // namespace runtime::headless
