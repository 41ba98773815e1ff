#pragma once

// Reads a PNG file back into pixels, for the tests that compare pictures the
// program wrote: the golden pictures and the window's end-to-end test. The
// program itself only writes PNG files, so the reader lives with the tests.

#include <filesystem>
#include <optional>

#include "runtime/rgb_frame.h"

namespace test {

// The pixels of a PNG file as 0xRRGGBB values, or nothing if it cannot be read.
std::optional<runtime::RgbFrame> read_png(std::filesystem::path const& path);

}  // namespace test
