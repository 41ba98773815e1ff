#pragma once

#include <optional>

#include "core/framebuffer.h"
#include "core/text_layer.h"
#include "runtime/rgb_frame.h"

namespace runtime {

// The input cursor: a bar under one cell, shown while the number input waits.
struct CursorMark {
    int column = 0;
    int row = 0;
    ColorIndex color = 7;
};

// The picture: the drawing area in the palette's colours, with the text
// layer's lit glyph pixels drawn over it in each cell's colour (the rest of a
// cell shows the drawing beneath), and the input cursor over both.
void compose(Framebuffer const& drawing, TextLayer const& text, std::optional<CursorMark> cursor,
             RgbFrame& out);

}  // namespace runtime
