#pragma once

// A short notice (the window's save notice) in the black margin that a
// window leaves around the picture: in full screen, or in a window of other
// proportions than the picture's, where a caption may not show. It is drawn
// with the lesson's glyphs, white on black, at the largest whole factor up
// to margin_notice::MaxScale at which the text fits, in one of the margins:
// across the bottom or the top one, or down the right or the left one, a
// character a row, as Japanese is written in a column. Its padding gives
// way to the factor: a 32-pixel margin shows a row of glyphs at 2x with no
// padding across it. It never covers the picture, and a window whose
// margins cannot hold the text at 1x shows none.

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/picture_scale.h"
#include "runtime/rgb_frame.h"

namespace runtime {

namespace margin_notice {

// Black around the text, in the glyphs' own pixels, on every side, where
// the margin has room for it; less, evenly, where it has not.
constexpr int PaddingPx = 4;
constexpr int MaxScale = 4;
constexpr std::uint32_t TextRgb = 0xffffff;

}  // namespace margin_notice

struct MarginNotice {
    // The notice at its factor, its padding included.
    RgbFrame picture;
    // The factor its glyphs are drawn at, 1 to margin_notice::MaxScale.
    int scale = 0;
    // Where it goes in the window, in device pixels: inside one margin.
    PictureRect where;
};

// The notice of `text` (UTF-8) for a window of the size given whose picture
// lies at `picture`; nothing where no margin holds it. Of the margins that
// do, the one with the largest factor takes it, the first of bottom, top,
// right and left where two are alike; it is centred in that margin.
std::optional<MarginNotice> place_margin_notice(std::string_view text, int window_width_px,
                                                int window_height_px, PictureRect const& picture);

}  // namespace runtime
