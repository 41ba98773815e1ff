// The native scaler's device pixels, for the web page's screenshots to be
// compared with:
//   locus_scaled_picture WIDTH HEIGHT sharp|whole < PICTURE > AREA
// reads the 640x430 picture as 8-bit RGB and writes the WIDTH x HEIGHT area
// that shows it fitted as a window of that size does: the scaled picture
// centred, black around it, 8-bit RGB.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "runtime/geometry.h"
#include "runtime/picture_scale.h"
#include "runtime/rgb_frame.h"

namespace {

constexpr int LargestSidePx = 8192;

bool parse_side(char const* text, int& side_px) {
    std::string_view const value = text;
    auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), side_px);
    return error == std::errc{} && end == value.data() + value.size() && side_px >= 1 &&
           side_px <= LargestSidePx;
}

}  // namespace

int main(int argc, char** argv) {
    int width_px = 0;
    int height_px = 0;
    std::string_view const mode = argc == 4 ? argv[3] : "";
    if (argc != 4 || !parse_side(argv[1], width_px) || !parse_side(argv[2], height_px) ||
        (mode != "sharp" && mode != "whole")) {
        std::fputs("usage: locus_scaled_picture WIDTH HEIGHT sharp|whole < PICTURE > AREA\n",
                   stderr);
        return 2;
    }
    runtime::RgbFrame picture;
    std::vector<unsigned char> rgb(picture.pixels.size() * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), stdin) != rgb.size()) {
        std::fputs("locus_scaled_picture: the picture is not 640x430 RGB\n", stderr);
        return 1;
    }
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) |
                            (std::uint32_t{rgb[3 * i + 1]} << 8) | std::uint32_t{rgb[3 * i + 2]};
    }

    auto const fit = runtime::fit_picture(
        width_px, height_px, mode == "sharp" ? runtime::FitMode::Sharp : runtime::FitMode::Whole);
    auto const stride = static_cast<std::size_t>(width_px);
    std::vector<std::uint32_t> area(stride * static_cast<std::size_t>(height_px), 0);
    if (!fit.empty()) {
        auto const offset =
            static_cast<std::size_t>(fit.y_px) * stride + static_cast<std::size_t>(fit.x_px);
        runtime::scale_picture(picture, fit.width_px, fit.height_px, area.data() + offset, stride);
    }
    std::vector<unsigned char> out(area.size() * 3);
    for (std::size_t i = 0; i < area.size(); ++i) {
        out[3 * i] = static_cast<unsigned char>((area[i] >> 16) & 0xff);
        out[3 * i + 1] = static_cast<unsigned char>((area[i] >> 8) & 0xff);
        out[3 * i + 2] = static_cast<unsigned char>(area[i] & 0xff);
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fputs("locus_scaled_picture: cannot write the area\n", stderr);
        return 1;
    }
    return 0;
}
