/*
 * Turns pictures into PNG bytes in memory and passes whole files on to write_whole_file. A packed
 * RGB frame is first spread into one byte per channel, then encoded. The path is touched only once
 * encoding has succeeded.
 */
#include "picture_files.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "png_encoder.h"
#include "whole_file.h"

namespace runtime::io {

bool write_png_samples(std::string const& path, int width, int height, int channels,
                       std::span<std::uint8_t const> samples, std::string& reason) {
    // Negative sizes are raised to 0 before the cast, which would otherwise make them huge; 4 by 2
    // in RGB needs 24 bytes.
    auto const needed = static_cast<std::size_t>(std::max(width, 0)) *
                        static_cast<std::size_t>(std::max(height, 0)) *
                        static_cast<std::size_t>(std::max(channels, 0));
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || samples.size() < needed) {
        reason = "no picture to write";
        return false;
    }
    std::vector<std::byte> encoded;
    if (!encode_png(encoded, width, height, channels, samples.data())) {
        reason = "PNG encoding failed";
        return false;
    }
    return write_whole_file(path, encoded, reason);
}

namespace {

std::vector<std::uint8_t> rgb_samples(RgbFrame const& frame) {
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(std::max(frame.width, 0)) *
                                      static_cast<std::size_t>(std::max(frame.height, 0)) * 3);
    // Pixels beyond width * height are dropped, and missing ones stay 0, which is black.
    for (std::size_t i = 0; i < frame.pixels.size() && i * 3 + 2 < samples.size(); ++i) {
        auto const rgb = frame.pixels[i];
        // 0x336699 becomes 0x33, 0x66, 0x99; bits above the lowest 24 are lost.
        samples[i * 3] = static_cast<std::uint8_t>(rgb >> 16);
        samples[i * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        samples[i * 3 + 2] = static_cast<std::uint8_t>(rgb);
    }
    return samples;
}

}  // namespace

bool encode_png_picture(RgbFrame const& frame, std::vector<std::byte>& png) {
    auto const samples = rgb_samples(frame);
    // encode_png appends, so bytes from an earlier picture must go first.
    png.clear();
    // A frame with too few pixels is refused here, since rgb_samples would fill it up with black.
    return frame.width > 0 && frame.height > 0 &&
           frame.pixels.size() >=
               static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) &&
           encode_png(png, frame.width, frame.height, 3, samples.data());
}

bool write_png(std::string const& path, RgbFrame const& frame, std::string& reason) {
    return write_png_samples(path, frame.width, frame.height, 3, rgb_samples(frame), reason);
}

bool write_text_file(std::string const& path, std::string const& text, std::string& reason) {
    return write_whole_file(path, text, reason);
}

}  // namespace runtime::io
