#include "headless/picture_files.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <new>
#include <vector>

#include "headless/whole_file.h"

namespace runtime::headless {
namespace {

// libpng's own handlers print to stderr; the caller reports the error once,
// in its own words.
[[noreturn]] void quiet_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_png_warning(png_structp, png_const_charp) {}

// The PNG is made in memory and written whole. An exception may not cross
// libpng's C frames, so running out of memory is turned into its error.
void append_to_memory(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::byte>*>(png_get_io_ptr(png));
    try {
        auto const* first = reinterpret_cast<std::byte const*>(data);
        out->insert(out->end(), first, first + length);
    } catch (std::bad_alloc const&) {
        png_error(png, "out of memory");
    }
}
void flush_nothing(png_structp) {}

// libpng reports errors by longjmp; this function keeps no object with a
// destructor alive across the jump (the vector is the caller's).
bool encode_png(std::vector<std::byte>& out, int width, int height, int channels,
                png_byte const* samples) {
    auto* png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_png_error, quiet_png_warning);
    if (png == nullptr) {
        return false;
    }
    auto* info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_to_memory, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    auto const stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, samples + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_whole(std::string const& path, std::span<std::byte const> bytes, std::string& error) {
    std::string reason;
    if (!write_whole_file(path, bytes, reason)) {
        error = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace

bool write_png_samples(std::string const& path, int width, int height, int channels,
                       std::span<std::uint8_t const> samples, std::string& error) {
    auto const needed = static_cast<std::size_t>(std::max(width, 0)) *
                        static_cast<std::size_t>(std::max(height, 0)) *
                        static_cast<std::size_t>(std::max(channels, 0));
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) || samples.size() < needed) {
        error = "cannot write " + path + ": no picture to write";
        return false;
    }
    std::vector<std::byte> encoded;
    if (!encode_png(encoded, width, height, channels, samples.data())) {
        error = "cannot write " + path + ": PNG encoding failed";
        return false;
    }
    return write_whole(path, encoded, error);
}

namespace {

std::vector<std::uint8_t> rgb_samples(RgbFrame const& frame) {
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(std::max(frame.width, 0)) *
                                      static_cast<std::size_t>(std::max(frame.height, 0)) * 3);
    for (std::size_t i = 0; i < frame.pixels.size() && i * 3 + 2 < samples.size(); ++i) {
        auto const rgb = frame.pixels[i];
        samples[i * 3] = static_cast<std::uint8_t>(rgb >> 16);
        samples[i * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        samples[i * 3 + 2] = static_cast<std::uint8_t>(rgb);
    }
    return samples;
}

}  // namespace

bool encode_png_picture(RgbFrame const& frame, std::vector<std::byte>& png) {
    auto const samples = rgb_samples(frame);
    png.clear();
    return frame.width > 0 && frame.height > 0 &&
           frame.pixels.size() >=
               static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) &&
           encode_png(png, frame.width, frame.height, 3, samples.data());
}

bool write_png(std::string const& path, RgbFrame const& frame, std::string& error) {
    return write_png_samples(path, frame.width, frame.height, 3, rgb_samples(frame), error);
}

bool write_text_file(std::string const& path, std::string const& text, std::string& error) {
    return write_whole(path, std::as_bytes(std::span<char const>(text.data(), text.size())), error);
}

}  // namespace runtime::headless
