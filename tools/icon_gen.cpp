// Writes the program's icon as PNG files with alpha, one per size, in the
// freedesktop icon theme's layout:
//   icon_gen OUTPUT_DIR SIZE...   writes OUTPUT_DIR/SIZExSIZE/apps/locus.png
// The icon is the one the window shows, drawn by the same code.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "headless/picture_files.h"
#include "sdl2/program_icon.h"

namespace {

constexpr int LargestSizePx = 1024;

bool write_icon(std::filesystem::path const& path, runtime::sdl2::IconImage const& icon) {
    std::vector<std::uint8_t> samples;
    samples.reserve(icon.pixels.size() * 4);
    for (auto const pixel : icon.pixels) {
        samples.push_back(static_cast<std::uint8_t>((pixel >> 16) & 0xff));
        samples.push_back(static_cast<std::uint8_t>((pixel >> 8) & 0xff));
        samples.push_back(static_cast<std::uint8_t>(pixel & 0xff));
        samples.push_back(static_cast<std::uint8_t>((pixel >> 24) & 0xff));
    }
    std::string error;
    return runtime::headless::write_png_samples(path.string(), icon.size_px, icon.size_px, 4,
                                                samples, error);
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
        auto const [end, error] =
            std::from_chars(argument.data(), argument.data() + argument.size(), size_px);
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
