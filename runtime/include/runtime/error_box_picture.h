#pragma once

// The picture of the program's own error box, for a window system whose own
// message box cannot be trusted to show the fatal error report's Japanese
// text. It is drawn with the lesson's glyphs, palette and rasterisers, so
// its text has the very pixels of the lesson's text. A backend shows it at a
// whole factor and asks ok_button where a click lands.
//
// Layout, in logical pixels: a 16-pixel margin; the error icon, 32x32, at the
// top left; the text to its right, one 16-pixel row a line; the OK button
// centred below both. The box is at least MinimumWidthPx wide.

#include <string_view>

#include "runtime/rgb_frame.h"

namespace runtime {

struct PixelRect {
    int x_px = 0;
    int y_px = 0;
    int width_px = 0;
    int height_px = 0;

    bool contains(int x, int y) const {
        return x >= x_px && x < x_px + width_px && y >= y_px && y < y_px + height_px;
    }
};

struct ErrorBoxPicture {
    RgbFrame picture;
    // Where the OK button is in the picture.
    PixelRect ok_button;
};

namespace error_box {

constexpr int MarginPx = 16;
constexpr int IconSizePx = 32;
// The text starts this far from the left edge: the icon and a gap.
constexpr int TextLeftPx = MarginPx + IconSizePx + 12;
constexpr int ButtonWidthPx = 72;
constexpr int ButtonHeightPx = 24;
constexpr int MinimumWidthPx = 200;
// A longer line is broken after this many text cells (a full-width
// character fills two), between characters.
constexpr int MaxLineCells = 64;

// The palette's colours of the box.
constexpr ColorIndex Background = 15;
constexpr ColorIndex TextColor = 0;
constexpr ColorIndex IconDisc = 2;
constexpr ColorIndex IconCross = 15;
constexpr ColorIndex ButtonFace = 7;
constexpr ColorIndex ButtonBorder = 0;

}  // namespace error_box

// The box for a text in UTF-8. A line break starts a new line, and a final
// one adds none; other control characters are left out; malformed UTF-8
// shows as U+FFFD and a character the glyph table lacks as its replacement
// box. Empty text gives a box with the icon and the button alone.
ErrorBoxPicture draw_error_box(std::string_view text);

}  // namespace runtime
