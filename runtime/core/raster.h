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
// which end comes first. A line is x-major when |dx| >= |dy| (diagonals
// included) and is then taken from its left end (x0, y0) to (x1, y1): for
// each x in x0..x1 it lights (x, y0 + s * floor((2(x - x0)|dy| + dx) / 2dx)),
// s the sign of dy, i.e. the offset (x - x0)|dy|/dx rounded with ties away
// from y0. A y-major line is the same with the axes swapped, taken from its
// top end. Clipping cuts the range of x (or y) to the steps that land inside,
// solved exactly, so far end points cost nothing extra. This is exact while
// every rounded coordinate lies within 2^60 of zero. A line with an end point
// beyond that is first clipped in double precision to the square
// |v| <= 2^48 and its moved ends rounded to whole pixels: it stays within
// about a pixel of the exact line, and one that misses the square draws
// nothing.
void draw_line(Framebuffer& fb, Point a, Point b, ColorIndex color);

// Every pixel between the two rounded corners, both included, in either
// corner order; exact for any finite corners.
void fill_box(Framebuffer& fb, Point a, Point b, ColorIndex color);

// Outline by the midpoint algorithm at radius R = round(r) around the
// rounded centre (cx, cy): start at x = 0, y = R, d = 1 - R; while x <= y,
// light the eight points (cx +- x, cy +- y) and (cx +- y, cy +- x), then if
// d < 0 add 2x + 3 to d, otherwise add 2(x - y) + 5 and decrease y, and
// increase x. A negative rounded radius draws nothing; radius 0 is one pixel.
// Each octant visits only the steps whose point can land inside, starting
// mid-arc from the closed form of the loop's row (the largest y with
// x^2 + y(y - 1) < R^2), so the cost is at most the circle's own points and
// at most one framebuffer width or height per octant. Exact while the
// rounded centre lies within 2^60 of zero; a centre beyond that draws
// nothing, and so does R > 2^61, where no point can show.
void draw_circle(Framebuffer& fb, Point centre, float radius, ColorIndex color);

// Every pixel (x, y) with (x - cx)^2 + (y - cy)^2 <= r^2, with (cx, cy) the
// rounded centre and r the real radius, compared exactly, drawn as one span
// per row. A negative radius draws nothing; radius 0 is the centre pixel.
// Exact while the rounded centre lies within 2^60 of zero; a centre beyond
// that draws nothing.
void fill_disc(Framebuffer& fb, Point centre, float radius, ColorIndex color);

// Text in the cell grid's glyphs (8x16 half-width, 16x16 full-width), top-left
// at the rounded point; lit glyph pixels take the colour, the rest is left
// untouched.
void draw_label(Framebuffer& fb, Point top_left, std::u32string_view text, ColorIndex color);

}  // namespace runtime
