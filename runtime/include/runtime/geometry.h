#pragma once

#include <cstdint>

namespace runtime {

constexpr int ScreenWidthPx = 640;
constexpr int ScreenHeightPx = 430;
constexpr int TextColumns = 80;
constexpr int TextRows = 26;
constexpr int CellWidthPx = 8;
constexpr int CellHeightPx = 16;

// A colour number of the palette, 0 to 15; 0 is the black background.
using ColorIndex = std::uint8_t;

// A point of the drawing area in logical units. A coordinate names the pixel
// floor(v + 0.5); x grows to the right and y downward.
struct Point {
    float x = 0;
    float y = 0;
};

}  // namespace runtime
