/*
 * Computes the icon's pixels from geometry. draw_program_icon lays a 4 by 4 grid of sample points
 * in each pixel and asks color_at for the colour at each one. color_at measures distances to the
 * square's edge, the lines, the circles and the points in fractions of the side, so one layout
 * serves every size. The samples are then averaged into one colour and an alpha.
 */
#include "program_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "runtime/palette.h"

namespace runtime::desktop {
namespace {

// Samples per pixel along each axis.
constexpr int Supersampling = 4;
// Below this size the circles would blur into the rest.
constexpr int SmallestSizeWithCirclesPx = 32;

constexpr ColorIndex BackgroundColor = 0;
constexpr ColorIndex FrameColor = 8;
constexpr ColorIndex BaselineColor = 15;
constexpr ColorIndex PointAColor = 11;
constexpr ColorIndex PointBColor = 13;
constexpr ColorIndex BisectorColor = 14;
constexpr ColorIndex CrossingColor = 15;

struct Vector {
    double x = 0;
    double y = 0;
};

double length(Vector v) { return std::hypot(v.x, v.y); }

// Projects p onto the line through a and b and clamps the position to 0..1, so past an end the
// distance is to that end and lines get round caps. a and b must differ, or this divides by zero.
double distance_to_segment(Vector p, Vector a, Vector b) {
    Vector const ab{b.x - a.x, b.y - a.y};
    Vector const ap{p.x - a.x, p.y - a.y};
    auto const along =
        std::clamp((ap.x * ab.x + ap.y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
    return length({ap.x - along * ab.x, ap.y - along * ab.y});
}

// Signed distance to a square from `inset` to 1 - `inset` with rounded
// corners: negative inside.
double rounded_square_distance(Vector p, double inset, double corner_radius) {
    // Half the side of the inner square that the corner radius is added around: 0.5 - 0.02 - 0.16
    // = 0.32. At the centre both parts of q are -0.32 and outside is zero, so the result is -0.32
    // - 0.16 = -0.48, the distance to the nearest side.
    auto const half = 0.5 - inset - corner_radius;
    Vector const q{std::abs(p.x - 0.5) - half, std::abs(p.y - 0.5) - half};
    Vector const outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0) - corner_radius;
}

// The colour at one sample point, or none where the icon is transparent.
// Later parts lie over earlier ones.
std::optional<ColorIndex> color_at(Vector p, bool with_circles, double stroke) {
    constexpr double Inset = 0.02;
    constexpr double CornerRadius = 0.16;
    auto const edge = rounded_square_distance(p, Inset, CornerRadius);
    if (edge > 0.0) {
        return std::nullopt;
    }
    constexpr IconLayout Layout;
    Vector const a{Layout.point_a_x, Layout.baseline_y};
    Vector const b{Layout.point_b_x, Layout.baseline_y};
    // edge is at most zero here, so the band within one stroke of the border takes the frame
    // colour.
    std::optional<ColorIndex> color = edge > -stroke ? FrameColor : BackgroundColor;

    if (distance_to_segment(p, {0.08, Layout.baseline_y}, {0.92, Layout.baseline_y}) < stroke) {
        color = BaselineColor;
    }
    constexpr double CircleRadius = Layout.circle_radius;
    auto const half_gap = Layout.bisector_x - Layout.point_a_x;
    // The circles cross this far above and below the baseline: half_gap is 0.18, so sqrt(0.0676 -
    // 0.0324) is about 0.188. The radius must not be below half_gap, or the root is of a negative
    // number.
    auto const crossing_offset = std::sqrt(CircleRadius * CircleRadius - half_gap * half_gap);
    if (with_circles) {
        if (std::abs(length({p.x - a.x, p.y - a.y}) - CircleRadius) < 0.7 * stroke) {
            color = PointAColor;
        }
        if (std::abs(length({p.x - b.x, p.y - b.y}) - CircleRadius) < 0.7 * stroke) {
            color = PointBColor;
        }
    }
    if (distance_to_segment(p, {Layout.bisector_x, 0.08}, {Layout.bisector_x, 0.92}) < stroke) {
        color = BisectorColor;
    }
    if (with_circles) {
        for (auto const sign : {-1.0, 1.0}) {
            Vector const crossing{Layout.bisector_x, Layout.baseline_y + sign * crossing_offset};
            if (length({p.x - crossing.x, p.y - crossing.y}) < std::max(1.6 * stroke, 0.035)) {
                color = CrossingColor;
            }
        }
    }
    // Without circles the dots grow so that they still show: at 16 pixels a radius of 0.1 is 1.6
    // pixels, while 0.06 would be less than one.
    auto const dot_radius = with_circles ? 0.06 : 0.1;
    if (length({p.x - a.x, p.y - a.y}) < dot_radius) {
        color = PointAColor;
    }
    if (length({p.x - b.x, p.y - b.y}) < dot_radius) {
        color = PointBColor;
    }
    return color;
}

}  // namespace

IconImage draw_program_icon(int size_px) {
    IconImage image;
    if (size_px < 1) {
        return image;
    }
    image.size_px = size_px;
    image.pixels.assign(static_cast<std::size_t>(size_px) * static_cast<std::size_t>(size_px), 0);
    auto const with_circles = size_px >= SmallestSizeWithCirclesPx;
    // Strokes stay at least about a pixel wide at every size.
    auto const stroke = std::max(0.016, 0.8 / size_px);
    auto const side = static_cast<double>(size_px);

    for (int y = 0; y < size_px; ++y) {
        for (int x = 0; x < size_px; ++x) {
            // Premultiplied sums over the pixel's samples.
            std::array<double, 3> sum{};
            double coverage = 0;
            for (int sy = 0; sy < Supersampling; ++sy) {
                for (int sx = 0; sx < Supersampling; ++sx) {
                    Vector const p{(x + (sx + 0.5) / Supersampling) / side,
                                   (y + (sy + 0.5) / Supersampling) / side};
                    if (auto const color = color_at(p, with_circles, stroke)) {
                        auto const rgb = rgb_of(*color);
                        sum[0] += (rgb >> 16) & 0xff;
                        sum[1] += (rgb >> 8) & 0xff;
                        sum[2] += rgb & 0xff;
                        coverage += 1;
                    }
                }
            }
            // No sample hit the icon: the pixel keeps its transparent zero, and channel never
            // divides by zero.
            if (coverage == 0) {
                continue;
            }
            // Divides by the covered samples only, so an edge pixel keeps its full colour and
            // alpha alone carries the partial cover: 8 of 16 samples give alpha 128.
            auto channel = [&](double total) {
                return static_cast<std::uint32_t>(std::lround(total / coverage));
            };
            auto const alpha = static_cast<std::uint32_t>(
                std::lround(255.0 * coverage / (Supersampling * Supersampling)));
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size_px) +
                         static_cast<std::size_t>(x)] =
                (alpha << 24) | (channel(sum[0]) << 16) | (channel(sum[1]) << 8) | channel(sum[2]);
        }
    }
    return image;
}

}  // namespace runtime::desktop
