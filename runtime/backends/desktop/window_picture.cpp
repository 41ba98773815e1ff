#include "window_picture.h"

#include <algorithm>

namespace runtime::desktop {
namespace {

// The smallest rectangle holding both.
PictureRect bounding(PictureRect const& a, PictureRect const& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    auto const left = std::min(a.x_px, b.x_px);
    auto const top = std::min(a.y_px, b.y_px);
    auto const right = std::max(a.x_px + a.width_px, b.x_px + b.width_px);
    auto const bottom = std::max(a.y_px + a.height_px, b.y_px + b.height_px);
    return {left, top, right - left, bottom - top};
}

}  // namespace

void WindowPicture::take(RgbFrame const& frame) {
    m_waiting = bounding(m_waiting, m_scaler.update(frame));
}

void WindowPicture::set_size(int width_px, int height_px) {
    m_scaler.set_size(width_px, height_px);
    // What waited was of the old size; the whole picture waits now.
    m_waiting = {};
}

PictureRect WindowPicture::take_waiting() {
    auto const waiting = bounding(m_waiting, m_scaler.refresh());
    m_waiting = {};
    return waiting;
}

}  // namespace runtime::desktop
