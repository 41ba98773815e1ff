#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/framebuffer.h"

namespace test {

// The framebuffer as text, one line per row, each ending in '\n': '.' for
// colour 0 and the hex digit of any other colour, so a test can state every
// pixel of a tiny framebuffer as a picture and a failure prints both.
inline std::string pixel_picture(runtime::Framebuffer const& fb) {
    constexpr std::string_view Digits = "0123456789abcdef";
    std::string picture;
    picture.reserve(static_cast<std::size_t>(fb.width() + 1) *
                    static_cast<std::size_t>(fb.height()));
    for (int y = 0; y < fb.height(); ++y) {
        for (int x = 0; x < fb.width(); ++x) {
            runtime::ColorIndex const color = fb.at(x, y);
            picture += color == 0 ? '.' : (color < 16 ? Digits[color] : '?');
        }
        picture += '\n';
    }
    return picture;
}

// An expected picture from its rows, in the form pixel_picture() gives.
inline std::string picture_rows(std::initializer_list<std::string_view> rows) {
    std::string picture;
    for (std::string_view row : rows) {
        picture += row;
        picture += '\n';
    }
    return picture;
}

// The part of fb that starts at (left, top) and is width x height pixels, in
// the form pixel_picture() gives; the window must lie inside fb.
inline std::string pixel_picture_window(runtime::Framebuffer const& fb, int left, int top,
                                        int width, int height) {
    runtime::Framebuffer window(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            window.plot(x, y, fb.at(left + x, top + y));
        }
    }
    return pixel_picture(window);
}

}  // namespace test
