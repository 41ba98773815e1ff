#pragma once

// The picture composed from the drawing area, the text layer and the input
// cursor, kept between frames. It is composed again only when one of them
// changed since it was last composed, so a frame in which nothing changed
// costs a few comparisons, and it remembers whether the picture as it stands
// was presented, so the backend is shown each picture once.

#include <cstdint>
#include <optional>

#include "core/compositor.h"
#include "core/framebuffer.h"
#include "core/text_layer.h"
#include "runtime/rgb_frame.h"

namespace runtime {

class PictureCache {
public:
    // The layers are read, never changed, and must outlive the cache.
    PictureCache(Framebuffer const& drawing, TextLayer const& text,
                 std::optional<CursorMark> const& cursor)
        : m_drawing(drawing), m_text(text), m_cursor(cursor) {}
    PictureCache(PictureCache const&) = delete;
    PictureCache& operator=(PictureCache const&) = delete;

    // The picture of the layers as they are now.
    RgbFrame const& picture();
    // Whether the picture as last composed was marked presented. Call
    // picture() first to bring it up to date.
    bool presented() const { return m_presented_generation == m_generation; }
    void mark_presented() { m_presented_generation = m_generation; }
    // Grows by one each time the picture is composed.
    std::uint64_t generation() const { return m_generation; }

private:
    Framebuffer const& m_drawing;
    TextLayer const& m_text;
    std::optional<CursorMark> const& m_cursor;
    RgbFrame m_picture;
    // What the picture was last composed from; nothing yet at first.
    std::uint64_t m_composed_drawing = ~0ull;
    std::uint64_t m_composed_text = ~0ull;
    std::optional<CursorMark> m_composed_cursor;
    std::uint64_t m_generation = 0;
    std::uint64_t m_presented_generation = ~0ull;
};

}  // namespace runtime
