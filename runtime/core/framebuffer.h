#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/geometry.h"

namespace runtime {

// The drawing area: one colour number per pixel, cleared to 0. Writers must
// clip; plot() and fill_span() take coordinates inside the area only. Every
// change bumps generation(), which is how the frame loop sees a new picture.
class Framebuffer {
public:
    explicit Framebuffer(int width_px = ScreenWidthPx, int height_px = ScreenHeightPx);

    int width() const { return m_width; }
    int height() const { return m_height; }
    ColorIndex at(int x, int y) const {
        return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                        static_cast<std::size_t>(x)];
    }
    std::span<ColorIndex const> pixels() const { return m_pixels; }
    std::uint64_t generation() const { return m_generation; }

    // In the header: the rasterisers call it for every pixel of a line, a
    // circle or a glyph. Writers clip before they get here; the checks only
    // keep a stray call from writing outside the vector, so an out-of-area
    // plot is a no-op.
    void plot(int x, int y, ColorIndex color) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
            return;
        }
        m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                 static_cast<std::size_t>(x)] = color;
        ++m_generation;
    }
    // Sets the pixels x0..x1 of row y, both included; x0 <= x1.
    void fill_span(int y, int x0, int x1, ColorIndex color);
    void clear();

private:
    int m_width;
    int m_height;
    std::vector<ColorIndex> m_pixels;
    std::uint64_t m_generation = 0;
};

}  // namespace runtime
