/*
 * Unpacks 0x00RRGGBB pixels into RGBA bytes by shifting, so the result does not depend on the
 * machine's byte order.
 */
#include "picture_rgba.h"

namespace runtime::web {
namespace {

void put_rgba(std::uint32_t pixel, std::uint8_t* out) {
    // For example, 0x00123456 becomes the bytes 12 34 56 ff.
    out[0] = static_cast<std::uint8_t>((pixel >> 16) & 0xff);
    out[1] = static_cast<std::uint8_t>((pixel >> 8) & 0xff);
    out[2] = static_cast<std::uint8_t>(pixel & 0xff);
    out[3] = 0xff;
}

}  // namespace

void to_rgba(RgbFrame const& frame, std::vector<std::uint8_t>& rgba) {
    auto const count = frame.pixels.size();
    rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        put_rgba(frame.pixels[i], &rgba[4 * i]);
    }
}

void to_rgba(std::uint32_t const* pixels, std::size_t stride_px, int width_px, int height_px,
             std::uint8_t* out, std::size_t out_stride_px) {
    // Checked before the casts, since a negative size would turn into a huge loop bound.
    if (width_px <= 0 || height_px <= 0) {
        return;
    }
    auto const width = static_cast<std::size_t>(width_px);
    for (std::size_t y = 0; y < static_cast<std::size_t>(height_px); ++y) {
        auto const* row = pixels + y * stride_px;
        // Strides count pixels but out counts bytes: with out_stride_px 10, row 2 starts at byte
        // 80.
        auto* out_row = out + y * out_stride_px * 4;
        for (std::size_t x = 0; x < width; ++x) {
            put_rgba(row[x], out_row + 4 * x);
        }
    }
}

}  // namespace runtime::web
