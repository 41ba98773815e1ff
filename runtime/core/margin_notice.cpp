#include "runtime/margin_notice.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/glyph_table.h"
#include "runtime/geometry.h"
#include "runtime/utf8.h"

namespace runtime {
namespace {

using namespace margin_notice;

// Across a margin above or below the picture, or down one beside it.
enum class Direction { Across, Down };

struct Margin {
    PictureRect area;
    Direction direction = Direction::Across;
};

struct TextSize {
    int width_px = 0;
    int height_px = 0;
};

// The text's size in glyph pixels, written either way, without its padding.
TextSize text_size(std::u32string_view text, Direction direction) {
    int cells = 0;
    int widest_cells = 0;
    for (char32_t const c : text) {
        auto const width = glyph_for(c).width_cells;
        cells += width;
        widest_cells = std::max(widest_cells, width);
    }
    auto const count = static_cast<int>(text.size());
    if (direction == Direction::Across) {
        return {cells * CellWidthPx, CellHeightPx};
    }
    return {widest_cells * CellWidthPx, count * CellHeightPx};
}

// The black on each side of the text along one axis, in device pixels: the
// full padding at the factor where the margin has room for it, else an
// even share of what the text leaves, so that a narrow margin costs the
// notice its padding rather than its factor.
int padding_px(int margin_px, int text_px, int scale) {
    return std::min(PaddingPx * scale, (margin_px - text_px * scale) / 2);
}

// The four margins, in the order in which they are preferred.
std::array<Margin, 4> margins_of(int width_px, int height_px, PictureRect const& picture) {
    auto const right_px = picture.x_px + picture.width_px;
    auto const bottom_px = picture.y_px + picture.height_px;
    return {{
        {{0, bottom_px, width_px, height_px - bottom_px}, Direction::Across},
        {{0, 0, width_px, picture.y_px}, Direction::Across},
        {{right_px, 0, width_px - right_px, height_px}, Direction::Down},
        {{0, 0, picture.x_px, height_px}, Direction::Down},
    }};
}

// Draws one glyph with its top-left corner at (left_px, top_px) in device
// pixels, each glyph pixel a scale x scale block.
void draw_glyph(RgbFrame& frame, char32_t c, int left_px, int top_px, int scale) {
    auto const glyph = glyph_for(c);
    for (int y = 0; y < CellHeightPx; ++y) {
        for (int x = 0; x < glyph.width_cells * CellWidthPx; ++x) {
            if (!glyph.lit(x, y)) {
                continue;
            }
            for (int dy = 0; dy < scale; ++dy) {
                auto const row = static_cast<std::size_t>(top_px + y * scale + dy) *
                                 static_cast<std::size_t>(frame.width);
                auto const column = static_cast<std::size_t>(left_px + x * scale);
                std::fill_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(row + column), scale,
                            TextRgb);
            }
        }
    }
}

// The text at its factor, with the padding given on each side of each axis.
RgbFrame draw_text(std::u32string_view text, Direction direction, TextSize size, int scale,
                   int padding_x_px, int padding_y_px) {
    RgbFrame frame;
    frame.width = size.width_px * scale + 2 * padding_x_px;
    frame.height = size.height_px * scale + 2 * padding_y_px;
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
    int x_px = padding_x_px;
    int y_px = padding_y_px;
    for (char32_t const c : text) {
        auto const glyph_width_px = glyph_for(c).width_cells * CellWidthPx;
        if (direction == Direction::Across) {
            draw_glyph(frame, c, x_px, y_px, scale);
            x_px += glyph_width_px * scale;
        } else {
            // A half-width character sits in the middle of the column.
            draw_glyph(frame, c, padding_x_px + (size.width_px - glyph_width_px) / 2 * scale, y_px,
                       scale);
            y_px += CellHeightPx * scale;
        }
    }
    return frame;
}

}  // namespace

std::optional<MarginNotice> place_margin_notice(std::string_view text, int window_width_px,
                                                int window_height_px, PictureRect const& picture) {
    auto const characters = decode_utf8(text);
    if (characters.empty() || picture.empty()) {
        return std::nullopt;
    }
    int best_scale = 0;
    Margin best;
    for (auto const& margin : margins_of(window_width_px, window_height_px, picture)) {
        if (margin.area.empty()) {
            continue;
        }
        auto const size = text_size(characters, margin.direction);
        auto const scale = std::min({MaxScale, margin.area.width_px / size.width_px,
                                     margin.area.height_px / size.height_px});
        if (scale > best_scale) {
            best_scale = scale;
            best = margin;
        }
    }
    if (best_scale == 0) {
        return std::nullopt;
    }
    auto const size = text_size(characters, best.direction);
    MarginNotice notice;
    notice.scale = best_scale;
    notice.picture = draw_text(characters, best.direction, size, best_scale,
                               padding_px(best.area.width_px, size.width_px, best_scale),
                               padding_px(best.area.height_px, size.height_px, best_scale));
    notice.where = {best.area.x_px + (best.area.width_px - notice.picture.width) / 2,
                    best.area.y_px + (best.area.height_px - notice.picture.height) / 2,
                    notice.picture.width, notice.picture.height};
    return notice;
}

}  // namespace runtime
