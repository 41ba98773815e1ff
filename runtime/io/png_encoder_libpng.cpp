#include <png.h>

#include <csetjmp>
#include <new>

#include "png_encoder.h"

namespace runtime::io {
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

}  // namespace

// libpng reports errors by longjmp; this function keeps no object with a
// destructor alive across the jump (the vector is the caller's).
bool encode_png(std::vector<std::byte>& out, int width, int height, int channels,
                std::uint8_t const* samples) {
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

}  // namespace runtime::io
