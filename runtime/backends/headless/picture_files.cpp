#include "headless/picture_files.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace runtime::headless {
namespace {

struct File {
    std::FILE* handle = nullptr;
    ~File() {
        if (handle != nullptr) {
            std::fclose(handle);
        }
    }
};

bool open_for_writing(std::string const& path, File& file, std::string& error) {
    file.handle = std::fopen(path.c_str(), "wb");
    if (file.handle == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool finish(std::string const& path, File& file, std::string& error) {
    auto const failed = std::ferror(file.handle) != 0;
    auto const closed = std::fclose(file.handle) == 0;
    file.handle = nullptr;
    if (failed || !closed) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

// libpng reports errors by longjmp; this function keeps no object with a
// destructor alive across the jump.
bool encode_png(std::FILE* out, RgbFrame const& frame, std::vector<png_byte>& rows) {
    auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    auto* info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    auto const stride = static_cast<std::size_t>(frame.width) * 3;
    for (int y = 0; y < frame.height; ++y) {
        png_write_row(png, rows.data() + static_cast<std::size_t>(y) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(std::string const& path, RgbFrame const& frame, std::string& error) {
    std::vector<png_byte> rows(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3);
    for (std::size_t i = 0; i < frame.pixels.size() && i * 3 + 2 < rows.size(); ++i) {
        auto const rgb = frame.pixels[i];
        rows[i * 3] = static_cast<png_byte>(rgb >> 16);
        rows[i * 3 + 1] = static_cast<png_byte>(rgb >> 8);
        rows[i * 3 + 2] = static_cast<png_byte>(rgb);
    }
    File file;
    if (!open_for_writing(path, file, error)) {
        return false;
    }
    if (!encode_png(file.handle, frame, rows)) {
        std::fclose(file.handle);
        file.handle = nullptr;
        std::remove(path.c_str());
        error = "cannot write " + path + ": PNG encoding failed";
        return false;
    }
    return finish(path, file, error);
}

bool write_text_file(std::string const& path, std::string const& text, std::string& error) {
    File file;
    if (!open_for_writing(path, file, error)) {
        return false;
    }
    std::fwrite(text.data(), 1, text.size(), file.handle);
    return finish(path, file, error);
}

}  // namespace runtime::headless
