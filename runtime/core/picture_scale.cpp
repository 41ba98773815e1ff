/*
 * Fits the picture into a drawable and scales RGB frames to a device size, each device pixel being
 * the average of the logical pixels it covers, weighted by overlap. The horizontal pass fills
 * m_rows, at logical height and device width, when a frame or size changes; the vertical pass runs
 * in write, for the rectangle asked for. update compares a frame with the copy in m_last and
 * returns the device rectangle it touched, which write can then take. A size change clears
 * m_scaled, and write does nothing until update or refresh has scaled again.
 */
#include "runtime/picture_scale.h"

#include <algorithm>
#include <cstring>

#include "runtime/geometry.h"

namespace runtime {
namespace {

std::size_t index(int value) { return static_cast<std::size_t>(value); }

// Rounded division by a fixed total, as a multiplication: for a sum below
// 2^32 / total, (sum * reciprocal) >> 32 is exactly sum / total, since the
// error of the reciprocal adds less than 1 / total to the quotient. The
// blends' sums are at most 255 x total, so this holds for totals below 4104;
// beyond that (sources over 4103 pixels a side) the plain division is used.
class Divider {
public:
    // total must not be zero. The reciprocal is 2^32 / total rounded up and needs 64 bits, as a
    // total of 1 gives 2^32 itself. Adding half the total before dividing turns truncation into
    // rounding: with total 4, a sum of 6 becomes 8 and gives 2.
    explicit Divider(int total)
        : m_total(static_cast<std::uint32_t>(total)),
          m_half(m_total / 2),
          m_reciprocal(((std::uint64_t{1} << 32) + m_total - 1) / m_total),
          m_exact(total < 4104) {}

    std::uint32_t rounded(std::uint32_t sum) const {
        auto const value = sum + m_half;
        return m_exact ? static_cast<std::uint32_t>((value * m_reciprocal) >> 32) : value / m_total;
    }

private:
    std::uint32_t m_total;
    std::uint32_t m_half;
    std::uint64_t m_reciprocal;
    bool m_exact;
};

// The weighted average of taps pixels, one every step_px from source, each
// channel rounded to nearest, halves up. The weights add up to the divider's
// total.
std::uint32_t blend(std::uint32_t const* source, std::size_t step_px, int const* weights, int taps,
                    Divider const& divider) {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    for (int tap = 0; tap < taps; ++tap) {
        auto const pixel = source[index(tap) * step_px];
        auto const weight = static_cast<std::uint32_t>(weights[tap]);
        red += ((pixel >> 16) & 0xffU) * weight;
        green += ((pixel >> 8) & 0xffU) * weight;
        blue += (pixel & 0xffU) * weight;
    }
    return divider.rounded(red) << 16 | divider.rounded(green) << 8 | divider.rounded(blue);
}

// The same for two pixels, the seams' case.
std::uint32_t blend_two(std::uint32_t first, std::uint32_t second, int first_weight,
                        int second_weight, Divider const& divider) {
    auto const a = static_cast<std::uint32_t>(first_weight);
    auto const b = static_cast<std::uint32_t>(second_weight);
    auto const red = ((first >> 16) & 0xffU) * a + ((second >> 16) & 0xffU) * b;
    auto const green = ((first >> 8) & 0xffU) * a + ((second >> 8) & 0xffU) * b;
    auto const blue = (first & 0xffU) * a + (second & 0xffU) * b;
    return divider.rounded(red) << 16 | divider.rounded(green) << 8 | divider.rounded(blue);
}

// The largest width x height of the picture's proportions within the
// drawable, at least one pixel a side.
PictureRect proportional_size(int width_px, int height_px) {
    PictureRect rect;
    // Cross-multiplying compares the two proportions without division, in long long so that the
    // products do not overflow. The side that limits the picture is kept whole and the other is
    // derived from it, rounded down.
    if (static_cast<long long>(width_px) * ScreenHeightPx <=
        static_cast<long long>(height_px) * ScreenWidthPx) {
        rect.width_px = width_px;
        rect.height_px = static_cast<int>(
            std::max(1LL, static_cast<long long>(width_px) * ScreenHeightPx / ScreenWidthPx));
    } else {
        rect.height_px = height_px;
        rect.width_px = static_cast<int>(
            std::max(1LL, static_cast<long long>(height_px) * ScreenWidthPx / ScreenHeightPx));
    }
    return rect;
}

}  // namespace

PictureRect fit_picture(int drawable_width_px, int drawable_height_px, FitMode mode) {
    if (drawable_width_px <= 0 || drawable_height_px <= 0) {
        return {};
    }
    // The largest whole factor at which both sides fit: a drawable 2.5 screens wide and 3 high
    // gives 2. It is 0 when either side is smaller than the screen, and then Whole mode falls back
    // to the proportional size.
    auto const factor =
        std::min(drawable_width_px / ScreenWidthPx, drawable_height_px / ScreenHeightPx);
    PictureRect rect;
    if (mode == FitMode::Whole && factor >= 1) {
        rect.width_px = ScreenWidthPx * factor;
        rect.height_px = ScreenHeightPx * factor;
    } else {
        rect = proportional_size(drawable_width_px, drawable_height_px);
    }
    // An odd leftover pixel goes to the right or bottom: 5 spare columns put 2 on the left and 3
    // on the right.
    rect.x_px = (drawable_width_px - rect.width_px) / 2;
    rect.y_px = (drawable_height_px - rect.height_px) / 2;
    return rect;
}

PictureRect scaled_size(PictureRect const& fit) {
    if (fit.width_px <= MaxScaledWidthPx && fit.height_px <= MaxScaledHeightPx) {
        return fit;
    }
    // Limiting each side by itself could distort the picture, so the proportions are restored
    // within the limited box. The position stays that of the fit.
    auto rect = proportional_size(std::min(fit.width_px, MaxScaledWidthPx),
                                  std::min(fit.height_px, MaxScaledHeightPx));
    rect.x_px = fit.x_px;
    rect.y_px = fit.y_px;
    return rect;
}

void PictureScaler::Axis::build(int source_px, int device_px) {
    source = source_px;
    device = device_px;
    first.assign(index(device_px), 0);
    tap_begin.assign(index(device_px) + 1, 0);
    weights.clear();
    device_begin.assign(index(source_px), device_px);
    device_end.assign(index(source_px), 0);
    // Logical pixel s spans [s * device, (s + 1) * device) and device pixel d
    // spans [d * source, (d + 1) * source): both axes measured in the same
    // units, so every length is a whole number.
    auto const source_length = static_cast<long long>(source_px);
    auto const device_length = static_cast<long long>(device_px);
    for (int d = 0; d < device_px; ++d) {
        auto const low = d * source_length;
        auto const high = low + source_length;
        auto const first_source = static_cast<int>(low / device_length);
        // The span is half-open: high - 1 keeps a logical pixel that begins exactly at high from
        // becoming a tap of weight 0.
        auto const last_source = static_cast<int>((high - 1) / device_length);
        first[index(d)] = first_source;
        // Going from 2 logical pixels to 3, device pixel 1 spans [2, 4) and takes 1 unit of [0, 3)
        // and 1 of [3, 6), while pixels 0 and 2 each take 2 units of a single one. The weights of
        // a device pixel add up to source_px, the total the dividers are built with.
        for (int s = first_source; s <= last_source; ++s) {
            auto const covered =
                std::min(high, (s + 1) * device_length) - std::max(low, s * device_length);
            weights.push_back(static_cast<int>(covered));
            device_begin[index(s)] = std::min(device_begin[index(s)], d);
            device_end[index(s)] = d + 1;
        }
        tap_begin[index(d) + 1] = static_cast<int>(weights.size());
    }
}

void PictureScaler::set_size(int width_px, int height_px) {
    resize(std::clamp(width_px, 0, MaxScaledWidthPx), std::clamp(height_px, 0, MaxScaledHeightPx));
}

void PictureScaler::resize(int width_px, int height_px) {
    m_width_px = std::max(width_px, 0);
    m_height_px = std::max(height_px, 0);
    // The kept frame remains, so refresh can scale it to the new size without a new one.
    m_scaled = false;
}

bool PictureScaler::same_width() const { return m_width_px == m_last.width; }

std::uint32_t const* PictureScaler::rows() const {
    return same_width() ? m_last.pixels.data() : m_rows.data();
}

PictureRect PictureScaler::scale_all() {
    // Cleared first, so that the early return leaves write with nothing to do rather than with
    // tables for an old size.
    m_scaled = false;
    if (m_width_px == 0 || m_height_px == 0 || !m_has_frame) {
        return {};
    }
    if (m_across.source != m_last.width || m_across.device != m_width_px) {
        m_across.build(m_last.width, m_width_px);
    }
    if (m_down.source != m_last.height || m_down.device != m_height_px) {
        m_down.build(m_last.height, m_height_px);
    }
    if (same_width()) {
        // Each device column is its logical column: the rows are the frame's.
        m_rows = {};
    } else {
        m_rows.assign(index(m_last.height) * index(m_width_px), 0);
        scale_columns(0, m_last.height, 0, m_width_px);
    }
    m_scaled = true;
    return {0, 0, m_width_px, m_height_px};
}

PictureRect PictureScaler::refresh() { return m_scaled ? PictureRect{} : scale_all(); }

PictureRect PictureScaler::update(RgbFrame const& frame) {
    if (frame.width <= 0 || frame.height <= 0) {
        return {};
    }
    // Without a complete scaling at this frame size there is nothing to update in part. The frame
    // is stored first because scale_all reads m_last.
    if (!m_scaled || frame.width != m_last.width || frame.height != m_last.height) {
        m_last = frame;
        m_has_frame = true;
        return scale_all();
    }

    // The rectangle of logical pixels that changed.
    auto const width = index(frame.width);
    int first_row = frame.height;
    int end_row = 0;
    int first_column = frame.width;
    int end_column = 0;
    for (int y = 0; y < frame.height; ++y) {
        auto const* now = frame.pixels.data() + index(y) * width;
        auto const* before = m_last.pixels.data() + index(y) * width;
        if (std::memcmp(now, before, width * sizeof(std::uint32_t)) == 0) {
            continue;
        }
        first_row = std::min(first_row, y);
        end_row = y + 1;
        int left = 0;
        // memcmp found a difference in this row, so both scans stop inside it without a bounds
        // check.
        while (now[index(left)] == before[index(left)]) {
            ++left;
        }
        int right = frame.width;
        while (now[index(right) - 1] == before[index(right) - 1]) {
            --right;
        }
        first_column = std::min(first_column, left);
        end_column = std::max(end_column, right);
    }
    if (end_row == 0) {
        return {};
    }
    // The kept frame must be current before scale_columns, which reads m_last. Whole rows are
    // copied, since pixels outside the changed columns are equal anyway.
    std::memcpy(m_last.pixels.data() + index(first_row) * width,
                frame.pixels.data() + index(first_row) * width,
                index(end_row - first_row) * width * sizeof(std::uint32_t));

    // The changed logical range widens to every device pixel it contributes to: going from 2
    // columns to 3, a change in logical column 0 gives device columns 0 and 1.
    auto const x_px = m_across.device_begin[index(first_column)];
    auto const end_x_px = m_across.device_end[index(end_column) - 1];
    if (!same_width()) {
        scale_columns(first_row, end_row, x_px, end_x_px);
    }
    auto const y_px = m_down.device_begin[index(first_row)];
    auto const end_y_px = m_down.device_end[index(end_row) - 1];
    return {x_px, y_px, end_x_px - x_px, end_y_px - y_px};
}

void PictureScaler::scale_columns(int first_row, int end_row, int first_column, int end_column) {
    auto const width = index(m_width_px);
    Divider const divider(m_across.source);
    auto const* weights = m_across.weights.data();
    for (int y = first_row; y < end_row; ++y) {
        auto const* source = m_last.pixels.data() + index(y) * index(m_last.width);
        auto* row = m_rows.data() + index(y) * width;
        for (int x = first_column; x < end_column; ++x) {
            auto const begin = m_across.tap_begin[index(x)];
            auto const taps = m_across.tap_begin[index(x) + 1] - begin;
            auto const* from = source + m_across.first[index(x)];
            // One tap means the device pixel lies within a single logical pixel and is a plain
            // copy. Enlarging gives at most two taps; more occur only when shrinking.
            if (taps == 1) {
                row[index(x)] = *from;
            } else if (taps == 2) {
                row[index(x)] =
                    blend_two(from[0], from[1], weights[begin], weights[begin + 1], divider);
            } else {
                row[index(x)] = blend(from, 1, weights + begin, taps, divider);
            }
        }
    }
}

void PictureScaler::write(PictureRect const& rect, std::uint32_t* out,
                          std::size_t out_stride_px) const {
    if (!m_scaled || rect.empty()) {
        return;
    }
    auto const width = index(m_width_px);
    Divider const divider(m_down.source);
    // rect is in the scaled picture's coordinates and must lie inside it, while its top left pixel
    // goes to out[0].
    for (int y = 0; y < rect.height_px; ++y) {
        auto const device_y = rect.y_px + y;
        auto const begin = m_down.tap_begin[index(device_y)];
        auto const taps = m_down.tap_begin[index(device_y) + 1] - begin;
        auto const* from = rows() + index(m_down.first[index(device_y)]) * width + index(rect.x_px);
        auto* to = out + index(y) * out_stride_px;
        if (taps == 1) {
            std::memcpy(to, from, index(rect.width_px) * sizeof(std::uint32_t));
            continue;
        }
        auto const* weights = m_down.weights.data() + begin;
        if (taps == 2) {
            auto const* below = from + width;
            // Blocks repeat along a row: a pixel like the one before it
            // blends to the same colour.
            std::uint32_t last_above = ~from[0];
            std::uint32_t last_below = 0;
            std::uint32_t last = 0;
            for (int x = 0; x < rect.width_px; ++x) {
                auto const above = from[index(x)];
                auto const under = below[index(x)];
                if (above != last_above || under != last_below) {
                    last_above = above;
                    last_below = under;
                    last = blend_two(above, under, weights[0], weights[1], divider);
                }
                to[index(x)] = last;
            }
            continue;
        }
        // The taps run down a column here, so the step between them is a whole row of the
        // horizontal pass.
        for (int x = 0; x < rect.width_px; ++x) {
            to[index(x)] = blend(from + index(x), width, weights, taps, divider);
        }
    }
}

void scale_picture(RgbFrame const& source, int width_px, int height_px, std::uint32_t* out,
                   std::size_t out_stride_px) {
    PictureScaler scaler;
    // resize, unlike set_size, sets no upper limit. It also leaves m_scaled false, so update
    // scales the whole frame; for a zero size the rectangle is empty and out stays untouched.
    scaler.resize(width_px, height_px);
    auto const rect = scaler.update(source);
    scaler.write(rect, out, out_stride_px);
}

}  // namespace runtime
