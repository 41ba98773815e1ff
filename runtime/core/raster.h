#pragma once

#include <string_view>

#include "core/framebuffer.h"
#include "runtime/geometry.h"

namespace runtime {

// Every primitive takes logical coordinates: a value v names the pixel
// floor(v + 0.5). Shapes are taken from their unclipped definition and then
// clipped to the framebuffer, so the pixels that show are exactly those of the
// unclipped shape that fall inside. Non-finite coordinates or radii draw
// nothing; huge ones never overflow or hang. Erase mode is the caller's
// business: it passes colour 0.

// Bresenham line between the two rounded end points, both ends included. The
// end points are ordered along the major axis, so the pixels do not depend on
// which end comes first.
void draw_line(Framebuffer& fb, Point a, Point b, ColorIndex color);

// Every pixel between the two rounded corners, both included.
void fill_box(Framebuffer& fb, Point a, Point b, ColorIndex color);

// Outline by the midpoint algorithm at radius round(r) around the rounded
// centre. A negative rounded radius draws nothing; radius 0 is one pixel.
void draw_circle(Framebuffer& fb, Point centre, float radius, ColorIndex color);

// Every pixel (x, y) with (x - cx)^2 + (y - cy)^2 <= r^2, with (cx, cy) the
// rounded centre and r the real radius.
void fill_disc(Framebuffer& fb, Point centre, float radius, ColorIndex color);

// Text in the cell grid's glyphs (8x16 half-width, 16x16 full-width), top-left
// at the rounded point; lit glyph pixels take the colour, the rest is left
// untouched.
void draw_label(Framebuffer& fb, Point top_left, std::u32string_view text, ColorIndex color);

}  // namespace runtime
