/*
 * Decodes a PNG with libpng's simplified API: the header comes first and gives the size, then the
 * samples are read as RGB bytes and packed into one integer per pixel.
 */
#include "png_reader.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace test {

std::optional<runtime::RgbFrame> read_png(std::filesystem::path const& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return std::nullopt;
    }
    // Must be set before PNG_IMAGE_SIZE, which takes the three bytes per pixel from it.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> samples(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    runtime::RgbFrame frame;
    frame.width = static_cast<int>(image.width);
    frame.height = static_cast<int>(image.height);
    frame.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        // The bytes 0x12, 0x34, 0x56 become 0x123456.
        frame.pixels[i] = std::uint32_t{samples[i * 3]} << 16 |
                          std::uint32_t{samples[i * 3 + 1]} << 8 | samples[i * 3 + 2];
    }
    return frame;
}

}  // namespace test
