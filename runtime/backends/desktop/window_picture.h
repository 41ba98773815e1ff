#pragma once

// The picture as a desktop window shows it: the core's scaler, which keeps
// the last frame (so that a resized window scales it again), and the part of
// the scaled picture that the window has not drawn yet. A window takes each
// frame as it comes, and draws what is waiting whenever it can draw.

#include <cstdint>

#include "runtime/picture_scale.h"
#include "runtime/rgb_frame.h"

namespace runtime::desktop {

class WindowPicture {
public:
    // Takes the next frame; what it changed waits to be drawn.
    void take(RgbFrame const& frame);
    // The size to scale to (scaled_size's): the whole picture waits to be
    // drawn again, at that size.
    void set_size(int width_px, int height_px);
    // The same at the size it has, for a window that lost what it had drawn.
    void redo_all() { set_size(width_px(), height_px()); }
    // The rectangle of the scaled picture to draw now: what waits, always
    // within the size. It no longer waits after this.
    PictureRect take_waiting();

    int width_px() const { return m_scaler.width_px(); }
    int height_px() const { return m_scaler.height_px(); }
    // Writes the scaled pixels of rect as PictureScaler::write does.
    void write(PictureRect const& rect, std::uint32_t* out, std::size_t out_stride_px) const {
        m_scaler.write(rect, out, out_stride_px);
    }

private:
    PictureScaler m_scaler;
    PictureRect m_waiting;
};

}  // namespace runtime::desktop
