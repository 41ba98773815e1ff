// Writes the program's icon as PNG files with alpha, one per size, in the
// freedesktop icon theme's layout:
//   icon_gen OUTPUT_DIR SIZE...   writes OUTPUT_DIR/SIZExSIZE/apps/locus.png
// The icon is the one the window shows, drawn by the same code.

#include <png.h>

#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "sdl2/program_icon.h"

namespace {

constexpr int LargestSizePx = 1024;

// libpng reports errors by longjmp; no object with a destructor lives
// across the jump in this function.
bool encode_png(std::FILE* out, runtime::sdl2::IconImage const& icon, std::vector<png_byte>& rows) {
    auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    auto* info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    auto const size = static_cast<png_uint_32>(icon.size_px);
    png_init_io(png, out);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    auto const stride = static_cast<std::size_t>(icon.size_px) * 4;
    for (std::size_t y = 0; y < size; ++y) {
        png_write_row(png, rows.data() + y * stride);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_icon(std::filesystem::path const& path, runtime::sdl2::IconImage const& icon) {
    std::vector<png_byte> rows;
    rows.reserve(icon.pixels.size() * 4);
    for (auto const pixel : icon.pixels) {
        rows.push_back(static_cast<png_byte>((pixel >> 16) & 0xff));
        rows.push_back(static_cast<png_byte>((pixel >> 8) & 0xff));
        rows.push_back(static_cast<png_byte>(pixel & 0xff));
        rows.push_back(static_cast<png_byte>((pixel >> 24) & 0xff));
    }
    auto* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    auto const encoded = encode_png(out, icon, rows);
    auto const closed = std::fclose(out) == 0;
    if (!encoded || !closed) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: icon_gen OUTPUT_DIR SIZE...\n";
        return 2;
    }
    std::filesystem::path const output_dir = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string_view const argument = argv[i];
        int size_px = 0;
        auto const [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), size_px);
        if (error != std::errc{} || end != argument.data() + argument.size() || size_px < 1 ||
            size_px > LargestSizePx) {
            std::cerr << "icon_gen: invalid size " << argument << '\n';
            return 2;
        }
        auto const name = std::to_string(size_px) + "x" + std::to_string(size_px);
        auto const folder = output_dir / name / "apps";
        std::error_code created;
        std::filesystem::create_directories(folder, created);
        auto const path = folder / "locus.png";
        if (created || !write_icon(path, runtime::sdl2::draw_program_icon(size_px))) {
            std::cerr << "icon_gen: cannot write " << path.string() << '\n';
            return 1;
        }
    }
    return 0;
}
