// Writes the program's icon as PNG files with alpha, one per size, in the
// freedesktop icon theme's layout, or as one Windows icon file with all the
// sizes:
//   icon_gen OUTPUT_DIR SIZE...       writes OUTPUT_DIR/SIZExSIZE/apps/locus.png
//   icon_gen --ico FILE.ico SIZE...   writes FILE.ico (sizes up to 256)
//   icon_gen --on-black FILE.png SIZE INNER
//                                     writes FILE.png, SIZE pixels square and
//                                     opaque, the icon INNER pixels square in
//                                     its middle: what a phone or tablet
//                                     crops to its own shape (the page's
//                                     apple-touch-icon and maskable icon)
// The icon is the one the window shows, drawn by the same code.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture_files.h"
#include "png_encoder.h"
#include "program_icon.h"
#include "whole_file.h"

namespace {

// Limits only the PNG layout. At this size one icon holds 1024 * 1024 * 4 bytes, or 4 MiB, of
// samples.
constexpr int LargestSizePx = 1024;
// A .ico entry's side is one byte, 0 standing for 256.
constexpr int LargestIcoSizePx = 256;

std::vector<std::uint8_t> rgba_samples(runtime::desktop::IconImage const& icon) {
    std::vector<std::uint8_t> samples;
    samples.reserve(icon.pixels.size() * 4);
    for (auto const pixel : icon.pixels) {
        samples.push_back(static_cast<std::uint8_t>((pixel >> 16) & 0xff));
        samples.push_back(static_cast<std::uint8_t>((pixel >> 8) & 0xff));
        samples.push_back(static_cast<std::uint8_t>(pixel & 0xff));
        samples.push_back(static_cast<std::uint8_t>((pixel >> 24) & 0xff));
    }
    return samples;
}

bool write_icon(std::filesystem::path const& path, runtime::desktop::IconImage const& icon) {
    std::string error;
    return runtime::io::write_png_samples(path.string(), icon.size_px, icon.size_px, 4,
                                          rgba_samples(icon), error);
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xff));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

// Icon files are little-endian, so the low half goes first: 0x00010203 is stored as 03 02 01 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// One image of a .ico file. The large sizes are PNG, as Windows Vista and
// later read them; the small ones the classic device-independent bitmap:
// 32-bit BGRA rows bottom up, then the 1-bit mask (set where the icon is
// transparent) for the programs that do not read alpha.
std::vector<std::uint8_t> ico_image(runtime::desktop::IconImage const& icon, bool& ok) {
    std::vector<std::uint8_t> out;
    auto const size = icon.size_px;
    if (size >= 128) {
        std::vector<std::byte> png;
        auto const samples = rgba_samples(icon);
        ok = runtime::io::encode_png(png, size, size, 4, samples.data());
        for (auto const byte : png) {
            out.push_back(static_cast<std::uint8_t>(byte));
        }
        return out;
    }
    auto const mask_row_bytes = static_cast<std::size_t>((size + 31) / 32 * 4);
    auto const pixel_bytes = static_cast<std::uint32_t>(size * size * 4);
    auto const mask_bytes =
        static_cast<std::uint32_t>(mask_row_bytes * static_cast<std::size_t>(size));
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size * 2));  // the pixels and the mask
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    put32(out, pixel_bytes + mask_bytes);
    for (int i = 0; i < 4; ++i) {
        put32(out, 0);
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            auto const pixel = icon.at(x, y);
            out.push_back(static_cast<std::uint8_t>(pixel & 0xff));
            out.push_back(static_cast<std::uint8_t>((pixel >> 8) & 0xff));
            out.push_back(static_cast<std::uint8_t>((pixel >> 16) & 0xff));
            out.push_back(static_cast<std::uint8_t>((pixel >> 24) & 0xff));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row_bytes, 0);
        for (int x = 0; x < size; ++x) {
            if ((icon.at(x, y) >> 24) == 0) {
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    ok = true;
    return out;
}

bool write_ico(std::filesystem::path const& path, std::vector<int> const& sizes) {
    std::vector<std::vector<std::uint8_t>> images;
    for (auto const size : sizes) {
        bool ok = false;
        images.push_back(ico_image(runtime::desktop::draw_program_icon(size), ok));
        if (!ok) {
            return false;
        }
    }
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, static_cast<unsigned>(sizes.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto const side = static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]);
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, static_cast<std::uint32_t>(images[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (auto const& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    std::string reason;
    return runtime::io::write_whole_file(path.string(), std::as_bytes(std::span(out)), reason);
}

// The icon of inner_px centred on an opaque black square of size_px, its
// edges blended over the black.
runtime::desktop::IconImage on_black(int size_px, int inner_px) {
    auto const icon = runtime::desktop::draw_program_icon(inner_px);
    runtime::desktop::IconImage square;
    square.size_px = size_px;
    square.pixels.assign(static_cast<std::size_t>(size_px) * static_cast<std::size_t>(size_px),
                         0xff000000u);
    auto const offset = (size_px - inner_px) / 2;
    for (int y = 0; y < inner_px; ++y) {
        for (int x = 0; x < inner_px; ++x) {
            auto const pixel = icon.at(x, y);
            auto const alpha = pixel >> 24;
            auto blend = [&](int shift) {
                return ((((pixel >> shift) & 0xffu) * alpha + 127) / 255) << shift;
            };
            square.pixels[static_cast<std::size_t>(y + offset) * static_cast<std::size_t>(size_px) +
                          static_cast<std::size_t>(x + offset)] =
                0xff000000u | blend(16) | blend(8) | blend(0);
        }
    }
    return square;
}

// from_chars takes no leading space or plus sign and stops at the first character that is no
// digit, so the end check turns away "48x". Empty text and numbers too large for an int come back
// as errors. size_px may have changed even when the result is false, as it does for 0.
bool parse_size(std::string_view argument, int largest, int& size_px) {
    auto const [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), size_px);
    return error == std::errc{} && end == argument.data() + argument.size() && size_px >= 1 &&
           size_px <= largest;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string_view(argv[1]) == "--ico") {
        std::vector<int> sizes;
        for (int i = 3; i < argc; ++i) {
            int size_px = 0;
            if (!parse_size(argv[i], LargestIcoSizePx, size_px)) {
                std::cerr << "icon_gen: invalid size " << argv[i] << '\n';
                return 2;
            }
            sizes.push_back(size_px);
        }
        if (!write_ico(argv[2], sizes)) {
            std::cerr << "icon_gen: cannot write " << argv[2] << '\n';
            return 1;
        }
        return 0;
    }
    if (argc == 5 && std::string_view(argv[1]) == "--on-black") {
        int size_px = 0;
        int inner_px = 0;
        if (!parse_size(argv[3], LargestSizePx, size_px) ||
            !parse_size(argv[4], size_px, inner_px)) {
            std::cerr << "icon_gen: invalid sizes " << argv[3] << ' ' << argv[4] << '\n';
            return 2;
        }
        if (!write_icon(argv[2], on_black(size_px, inner_px))) {
            std::cerr << "icon_gen: cannot write " << argv[2] << '\n';
            return 1;
        }
        return 0;
    }
    if (argc < 3) {
        std::cerr << "usage: icon_gen OUTPUT_DIR SIZE...\n"
                     "       icon_gen --ico FILE.ico SIZE...\n"
                     "       icon_gen --on-black FILE.png SIZE INNER\n";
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
        if (created || !write_icon(path, runtime::desktop::draw_program_icon(size_px))) {
            std::cerr << "icon_gen: cannot write " << path.string() << '\n';
            return 1;
        }
    }
    return 0;
}
