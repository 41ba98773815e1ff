#include "web/picture_rgba.h"

namespace runtime::web {

void to_rgba(RgbFrame const& frame, std::vector<std::uint8_t>& rgba) {
    auto const count = frame.pixels.size();
    rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        auto const pixel = frame.pixels[i];
        rgba[4 * i] = static_cast<std::uint8_t>((pixel >> 16) & 0xff);
        rgba[4 * i + 1] = static_cast<std::uint8_t>((pixel >> 8) & 0xff);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(pixel & 0xff);
        rgba[4 * i + 3] = 0xff;
    }
}

}  // namespace runtime::web
