#include "runtime/error_box_picture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/framebuffer.h"
#include "core/glyph_table.h"
#include "core/raster.h"
#include "runtime/palette.h"
#include "runtime/utf8.h"

namespace runtime {
namespace {

using namespace error_box;

constexpr int ButtonGapPx = 16;
constexpr int BottomMarginPx = 12;

int cells_of(char32_t c) { return glyph_for(c).width_cells; }

// The text's lines as the box shows them: broken at line breaks and after
// MaxLineCells cells, without control characters.
std::vector<std::u32string> box_lines(std::string_view text) {
    std::vector<std::u32string> lines(1);
    int cells = 0;
    for (char32_t const c : decode_utf8(text)) {
        if (c == U'\n') {
            lines.emplace_back();
            cells = 0;
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            continue;
        }
        if (cells + cells_of(c) > MaxLineCells) {
            lines.emplace_back();
            cells = 0;
        }
        lines.back() += c;
        cells += cells_of(c);
    }
    if (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

int width_px_of(std::u32string_view line) {
    int cells = 0;
    for (char32_t const c : line) {
        cells += cells_of(c);
    }
    return cells * CellWidthPx;
}

// A red disc with a white diagonal cross, its top-left corner at (left, top).
void draw_error_icon(Framebuffer& fb, int left, int top) {
    auto const at = [&](int x, int y) {
        return Point{static_cast<float>(left + x), static_cast<float>(top + y)};
    };
    fill_disc(fb, at(16, 16), 15, IconDisc);
    // Each stroke is three lines side by side, so the cross is as thick
    // along both diagonals and symmetric about the disc's centre.
    for (int offset = -1; offset <= 1; ++offset) {
        draw_line(fb, at(11 + offset, 11), at(21 + offset, 21), IconCross);
        draw_line(fb, at(21 + offset, 11), at(11 + offset, 21), IconCross);
    }
}

}  // namespace

ErrorBoxPicture draw_error_box(std::string_view text) {
    auto const lines = box_lines(text);
    int text_width_px = 0;
    for (auto const& line : lines) {
        text_width_px = std::max(text_width_px, width_px_of(line));
    }
    auto const text_height_px = static_cast<int>(lines.size()) * CellHeightPx;
    // Text lower than the icon starts at its top; a shorter one is centred
    // beside it.
    auto const text_top_px = MarginPx + std::max(0, (IconSizePx - text_height_px) / 2);
    auto const content_bottom_px = std::max(MarginPx + IconSizePx, text_top_px + text_height_px);

    auto const width_px = std::max(MinimumWidthPx, TextLeftPx + text_width_px + MarginPx);
    PixelRect const button{(width_px - ButtonWidthPx) / 2, content_bottom_px + ButtonGapPx,
                           ButtonWidthPx, ButtonHeightPx};
    auto const height_px = button.y_px + button.height_px + BottomMarginPx;

    Framebuffer fb(width_px, height_px);
    auto const corner = [](int x, int y) {
        return Point{static_cast<float>(x), static_cast<float>(y)};
    };
    fill_box(fb, corner(0, 0), corner(width_px - 1, height_px - 1), Background);
    draw_error_icon(fb, MarginPx, MarginPx);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        draw_label(fb, corner(TextLeftPx, text_top_px + static_cast<int>(i) * CellHeightPx),
                   lines[i], TextColor);
    }
    // The button: its face inside a border two pixels thick, the mark of the
    // button that Enter presses, and its label in the middle.
    auto const right = button.x_px + button.width_px - 1;
    auto const bottom = button.y_px + button.height_px - 1;
    fill_box(fb, corner(button.x_px, button.y_px), corner(right, bottom), ButtonBorder);
    fill_box(fb, corner(button.x_px + 2, button.y_px + 2), corner(right - 2, bottom - 2),
             ButtonFace);
    std::u32string_view const label = U"OK";
    draw_label(fb,
               corner(button.x_px + (button.width_px - width_px_of(label)) / 2,
                      button.y_px + (button.height_px - CellHeightPx) / 2),
               label, TextColor);

    ErrorBoxPicture box;
    box.ok_button = button;
    box.picture.width = width_px;
    box.picture.height = height_px;
    box.picture.pixels.resize(fb.pixels().size());
    std::transform(fb.pixels().begin(), fb.pixels().end(), box.picture.pixels.begin(), rgb_of);
    return box;
}

}  // namespace runtime
