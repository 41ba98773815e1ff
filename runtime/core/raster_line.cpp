#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/raster.h"
#include "core/raster_pixels.h"

namespace runtime {

namespace {

// End points in the exact coordinate range keep the deltas below 2^61, so
// every product below fits 128 bits with room to spare, and the error term of
// the stepping loop stays below 2^63. A line with an end point beyond that
// range is first clipped to the square |v| <= MovedEndLimit, and the moved
// end points are rounded to whole pixels. In double precision a point found
// on that square lies within a tenth of a pixel of the true line, so after
// rounding the line drawn is within about a pixel of the exact one; an exact
// answer would need wider arithmetic than is worth it that far out.
constexpr double MovedEndLimit = 281474976710656.0;  // 2^48

bool within_moved_limit(double x, double y) {
    return std::abs(x) <= MovedEndLimit && std::abs(y) <= MovedEndLimit;
}

// Clips the segment a-b to the square |v| <= 2^48 in double precision.
// Parameters along a segment whose ends are near FLT_MAX cannot tell one
// crossing from another, so the crossings come from the line's implicit form
// x dy - y dx = a x b instead: the cross product is two exact products
// (rounded coordinates carry at most 24 significant bits) and one rounding,
// which keeps it accurate even when the line passes close to the origin.
// Returns false when the segment misses the square, and so the framebuffer.
bool move_into_limit(double& ax, double& ay, double& bx, double& by) {
    double const dx = bx - ax;
    double const dy = by - ay;
    double const cross = ax * by - ay * bx;
    // Where the line crosses the square's edges, ordered along a -> b.
    double first_x = 0;
    double first_y = 0;
    double last_x = 0;
    double last_y = 0;
    double first_rank = 0;
    double last_rank = 0;
    bool crosses = false;
    auto consider = [&](double x, double y) {
        if (!within_moved_limit(x, y)) {
            return;
        }
        double const rank = x * dx + y * dy;
        if (!crosses || rank < first_rank) {
            first_x = x;
            first_y = y;
            first_rank = rank;
        }
        if (!crosses || rank > last_rank) {
            last_x = x;
            last_y = y;
            last_rank = rank;
        }
        crosses = true;
    };
    for (double const edge : {-MovedEndLimit, MovedEndLimit}) {
        if (dx != 0.0) {
            consider(edge, dy == 0.0 ? ay : (edge * dy - cross) / dx);
        }
        if (dy != 0.0) {
            consider(dx == 0.0 ? ax : (edge * dx + cross) / dy, edge);
        }
    }
    if (!crosses) {
        return false;
    }
    // An end outside the square is either before the first crossing, and
    // moves onto it, or past the last one, and then the segment misses.
    if (!within_moved_limit(ax, ay)) {
        if ((first_x - ax) * dx + (first_y - ay) * dy < 0.0) {
            return false;
        }
        ax = first_x;
        ay = first_y;
    }
    if (!within_moved_limit(bx, by)) {
        if ((bx - last_x) * dx + (by - last_y) * dy < 0.0) {
            return false;
        }
        bx = last_x;
        by = last_y;
    }
    auto settle = [](double v) { return std::clamp(pixel_of(v), -MovedEndLimit, MovedEndLimit); };
    ax = settle(ax);
    ay = settle(ay);
    bx = settle(bx);
    by = settle(by);
    return true;
}

Wide floor_div(Wide numerator, Wide denominator) {
    Wide quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

Wide ceil_div(Wide numerator, Wide denominator) { return -floor_div(-numerator, denominator); }

// One line in major/minor terms: the major coordinate runs major0 ..
// major0 + major_delta (major_delta >= 0) and at step k the minor coordinate
// is minor0 + minor_sign * offset(k), offset(k) = floor((2k|d| + D) / 2D)
// with D = major_delta and |d| = minor_magnitude <= D.
struct MajorMinorLine {
    std::int64_t major0 = 0;
    std::int64_t minor0 = 0;
    std::int64_t major_delta = 0;
    std::int64_t minor_magnitude = 0;
    std::int64_t minor_sign = 1;
    std::int64_t major_extent = 0;
    std::int64_t minor_extent = 0;
    bool x_major = true;
};

void plot_major_minor(Framebuffer& fb, bool x_major, std::int64_t major, std::int64_t minor,
                      ColorIndex color) {
    if (x_major) {
        fb.plot(static_cast<int>(major), static_cast<int>(minor), color);
    } else {
        fb.plot(static_cast<int>(minor), static_cast<int>(major), color);
    }
}

void trace(Framebuffer& fb, MajorMinorLine const& line, ColorIndex color) {
    // The steps whose major coordinate lies inside.
    Wide k_first = std::max<std::int64_t>(0, -line.major0);
    Wide k_last = std::min<std::int64_t>(line.major_delta, line.major_extent - 1 - line.major0);

    Wide const two_major = Wide{2} * line.major_delta;
    Wide const two_minor = Wide{2} * line.minor_magnitude;
    if (line.minor_magnitude == 0) {
        if (line.minor0 < 0 || line.minor0 >= line.minor_extent) {
            return;
        }
    } else {
        // offset(k) is non-decreasing, so the steps whose minor coordinate lies
        // inside form one range: offset(k) in [least, most].
        Wide const least =
            line.minor_sign > 0 ? Wide{-line.minor0} : Wide{line.minor0} - (line.minor_extent - 1);
        Wide const most =
            line.minor_sign > 0 ? Wide{line.minor_extent - 1} - line.minor0 : Wide{line.minor0};
        if (most < 0) {
            return;
        }
        // offset(k) >= m  <=>  k >= ceil((2m - 1) D / 2|d|)
        if (least > 0) {
            k_first = std::max(k_first, ceil_div((2 * least - 1) * line.major_delta, two_minor));
        }
        // offset(k) <= M  <=>  k <= floor(((2M + 1) D - 1) / 2|d|)
        k_last = std::min(k_last, floor_div((2 * most + 1) * line.major_delta - 1, two_minor));
    }
    if (k_first > k_last) {
        return;
    }

    std::int64_t const first = static_cast<std::int64_t>(k_first);
    std::int64_t const last = static_cast<std::int64_t>(k_last);
    if (line.minor_magnitude == 0 && line.x_major) {
        fb.fill_span(static_cast<int>(line.minor0), static_cast<int>(line.major0 + first),
                     static_cast<int>(line.major0 + last), color);
        return;
    }
    // Bresenham from the first visible step: offset and remainder of
    // (2k|d| + D) / 2D, advanced by 2|d| per step. Both stay below 2^62.
    Wide const numerator = Wide{first} * two_minor + line.major_delta;
    std::int64_t offset = static_cast<std::int64_t>(numerator / two_major);
    std::int64_t remainder = static_cast<std::int64_t>(numerator % two_major);
    std::int64_t const step = static_cast<std::int64_t>(two_minor);
    std::int64_t const wrap = static_cast<std::int64_t>(two_major);
    for (std::int64_t k = first; k <= last; ++k) {
        plot_major_minor(fb, line.x_major, line.major0 + k, line.minor0 + line.minor_sign * offset,
                         color);
        remainder += step;
        if (remainder >= wrap) {
            remainder -= wrap;
            ++offset;
        }
    }
}

}  // namespace

void draw_line(Framebuffer& fb, Point a, Point b, ColorIndex color) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
        return;
    }
    if (fb.width() == 0 || fb.height() == 0) {
        return;
    }
    double ax = pixel_of(a.x);
    double ay = pixel_of(a.y);
    double bx = pixel_of(b.x);
    double by = pixel_of(b.y);
    if (!within_exact_range(ax) || !within_exact_range(ay) || !within_exact_range(bx) ||
        !within_exact_range(by)) {
        if (!move_into_limit(ax, ay, bx, by)) {
            return;
        }
    }
    std::int64_t x0 = static_cast<std::int64_t>(ax);
    std::int64_t y0 = static_cast<std::int64_t>(ay);
    std::int64_t x1 = static_cast<std::int64_t>(bx);
    std::int64_t y1 = static_cast<std::int64_t>(by);

    MajorMinorLine line;
    // Diagonals count as x-major.
    line.x_major = (x1 >= x0 ? x1 - x0 : x0 - x1) >= (y1 >= y0 ? y1 - y0 : y0 - y1);
    if (line.x_major) {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        line.major0 = x0;
        line.minor0 = y0;
        line.major_delta = x1 - x0;
        line.minor_magnitude = y1 >= y0 ? y1 - y0 : y0 - y1;
        line.minor_sign = y1 >= y0 ? 1 : -1;
        line.major_extent = fb.width();
        line.minor_extent = fb.height();
    } else {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        line.major0 = y0;
        line.minor0 = x0;
        line.major_delta = y1 - y0;
        line.minor_magnitude = x1 >= x0 ? x1 - x0 : x0 - x1;
        line.minor_sign = x1 >= x0 ? 1 : -1;
        line.major_extent = fb.height();
        line.minor_extent = fb.width();
    }
    trace(fb, line, color);
}

}  // namespace runtime
