/*
 * Composes the picture again only when a layer's generation or the cursor differs from the last
 * composition, and records what it used so that the next call can return the kept picture.
 */
#include "core/picture_cache.h"

namespace runtime {
namespace {

bool same_cursor(std::optional<CursorMark> const& a, std::optional<CursorMark> const& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->column == b->column && a->row == b->row && a->color == b->color));
}

}  // namespace

RgbFrame const& PictureCache::picture() {
    if (m_drawing.generation() != m_composed_drawing || m_text.generation() != m_composed_text ||
        !same_cursor(m_cursor, m_composed_cursor)) {
        compose(m_drawing, m_text, m_cursor, m_picture);
        m_composed_drawing = m_drawing.generation();
        m_composed_text = m_text.generation();
        m_composed_cursor = m_cursor;
        // The new number makes presented() false until mark_presented is called.
        ++m_generation;
    }
    return m_picture;
}

}  // namespace runtime
