/*
 * Allocates the pixels and overwrites them by row span or all at once, one generation step per
 * write.
 */
#include "core/framebuffer.h"

#include <algorithm>
#include <cstddef>

namespace runtime {

namespace {

// A negative size is an empty area rather than a huge allocation.
int non_negative(int extent_px) { return std::max(extent_px, 0); }

}  // namespace

Framebuffer::Framebuffer(int width_px, int height_px)
    : m_width(non_negative(width_px)),
      m_height(non_negative(height_px)),
      m_pixels(static_cast<std::size_t>(non_negative(width_px)) *
                   static_cast<std::size_t>(non_negative(height_px)),
               ColorIndex{0}) {}

void Framebuffer::fill_span(int y, int x0, int x1, ColorIndex color) {
    if (y < 0 || y >= m_height) {
        return;
    }
    // With a width of 10, x0 = -3 and x1 = 12 become 0 and 9.
    int const first = std::max(x0, 0);
    int const last = std::min(x1, m_width - 1);
    // A span wholly beside the area ends up reversed here and leaves the generation as it was.
    if (first > last) {
        return;
    }
    auto const row = m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width;
    std::fill(row + first, row + last + 1, color);
    ++m_generation;
}

void Framebuffer::clear() {
    std::fill(m_pixels.begin(), m_pixels.end(), ColorIndex{0});
    ++m_generation;
}

}  // namespace runtime
