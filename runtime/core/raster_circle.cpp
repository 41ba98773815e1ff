#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/raster.h"
#include "core/raster_pixels.h"

namespace runtime {

namespace {

// Centres are drawn exactly while their rounded coordinates lie in the exact
// range, within 2^60. A framebuffer pixel is then less than 1.5 * 2^60 from
// the centre, which bounds every radius that can matter: squares and sums
// stay below 2^125.
constexpr double RadiusLimit = 2305843009213693952.0;                           // 2^61
constexpr double SquaredRadiusLimit = 5316911983139663491615228241121378304.0;  // 2^122

// floor(sqrt(n)), exact for every n below 2^127.
UnsignedWide integer_sqrt(UnsignedWide n) {
    if (n < (UnsignedWide{1} << 52)) {
        // Exact in double; the corrections only guard the last bit of sqrt.
        auto root = static_cast<UnsignedWide>(std::sqrt(static_cast<double>(n)));
        while (root * root > n) {
            --root;
        }
        while ((root + 1) * (root + 1) <= n) {
            ++root;
        }
        return root;
    }
    UnsignedWide root = 0;
    UnsignedWide bit = UnsignedWide{1} << 126;
    while (bit > n) {
        bit >>= 2;
    }
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// The row the midpoint loop holds at column x of the first octant: the
// largest y with x^2 + y(y - 1) < R^2, that is (2y - 1)^2 <= 4(R^2 - x^2).
// The loop keeps this invariant for every point it plots (and stops at the
// same column), which is what lets a clipped octant start mid-arc. Returns -1
// where no row qualifies (x >= R).
Wide midpoint_row(Wide radius, Wide x) {
    Wide const room = radius * radius - x * x;
    if (room <= 0) {
        return -1;
    }
    auto const root = static_cast<Wide>(integer_sqrt(static_cast<UnsignedWide>(4 * room)));
    return (root + 1) / 2;
}

// The last column the loop plots: the largest x with x <= midpoint_row(x).
// midpoint_row(x) - x strictly falls as x grows, so a bisection finds it.
Wide last_octant_column(Wide radius) {
    Wide low = 0;        // qualifies: midpoint_row(0) = R
    Wide high = radius;  // does not: midpoint_row(R) = -1
    while (high - low > 1) {
        Wide const middle = low + (high - low) / 2;
        if (middle <= midpoint_row(radius, middle)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

struct Octant {
    int sign_x;
    int sign_y;
    bool swapped;  // the loop column runs along y
};

constexpr Octant Octants[8] = {
    {1, 1, false}, {-1, 1, false}, {1, -1, false}, {-1, -1, false},
    {1, 1, true},  {-1, 1, true},  {1, -1, true},  {-1, -1, true},
};

void plot_inside(Framebuffer& fb, Wide x, Wide y, ColorIndex color) {
    if (x >= 0 && y >= 0 && x < fb.width() && y < fb.height()) {
        fb.plot(static_cast<int>(x), static_cast<int>(y), color);
    }
}

}  // namespace

void draw_circle(Framebuffer& fb, Point centre, float radius, ColorIndex color) {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius)) {
        return;
    }
    if (fb.width() == 0 || fb.height() == 0) {
        return;
    }
    double const centre_x = pixel_of(centre.x);
    double const centre_y = pixel_of(centre.y);
    double const rounded_radius = pixel_of(radius);
    if (rounded_radius < 0.0 || !within_exact_range(centre_x) || !within_exact_range(centre_y)) {
        return;
    }
    // Every point of the outline is more than R - 1 from the centre, and every
    // pixel of the framebuffer less than 1.5 * 2^60: beyond 2^61 none shows.
    if (rounded_radius > RadiusLimit) {
        return;
    }
    auto const cx = static_cast<Wide>(centre_x);
    auto const cy = static_cast<Wide>(centre_y);
    auto const r = static_cast<Wide>(rounded_radius);
    if (r == 0) {
        plot_inside(fb, cx, cy, color);
        return;
    }
    Wide const last_column = last_octant_column(r);
    for (Octant const& octant : Octants) {
        // The coordinate that follows the loop column must lie inside, which
        // bounds the columns worth visiting to one framebuffer width or height.
        Wide const along_centre = octant.swapped ? cy : cx;
        Wide const along_sign = octant.swapped ? octant.sign_y : octant.sign_x;
        Wide const along_extent = octant.swapped ? fb.height() : fb.width();
        Wide first = along_sign > 0 ? -along_centre : along_centre - (along_extent - 1);
        Wide last = along_sign > 0 ? along_extent - 1 - along_centre : along_centre;
        first = std::max<Wide>(first, 0);
        last = std::min(last, last_column);
        if (first > last) {
            continue;
        }
        // The classic loop from column `first` on: x = 0, y = R, d = 1 - R
        // there, and d = (x + 1)^2 + y^2 - y - R^2 at every step.
        Wide x = first;
        Wide y = midpoint_row(r, x);
        Wide decision = (x + 1) * (x + 1) + y * y - y - r * r;
        for (; x <= last; ++x) {
            Wide const column = octant.swapped ? y : x;
            Wide const row = octant.swapped ? x : y;
            plot_inside(fb, cx + octant.sign_x * column, cy + octant.sign_y * row, color);
            if (decision < 0) {
                decision += 2 * x + 3;
            } else {
                decision += 2 * (x - y) + 5;
                --y;
            }
        }
    }
}

void fill_disc(Framebuffer& fb, Point centre, float radius, ColorIndex color) {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius)) {
        return;
    }
    if (radius < 0.0F || fb.width() == 0 || fb.height() == 0) {
        return;
    }
    double const centre_x = pixel_of(centre.x);
    double const centre_y = pixel_of(centre.y);
    if (!within_exact_range(centre_x) || !within_exact_range(centre_y)) {
        return;
    }
    // A float squared is exact in double (48 significant bits), and a pixel's
    // squared distance is an integer, so comparing with floor(r^2) is exact.
    // Every framebuffer pixel is closer than 2^61 to the centre, so capping
    // r^2 at 2^122 changes nothing.
    double const squared_radius =
        std::min(static_cast<double>(radius) * static_cast<double>(radius), SquaredRadiusLimit);
    auto const limit = static_cast<Wide>(std::floor(squared_radius));
    auto const cx = static_cast<Wide>(centre_x);
    auto const cy = static_cast<Wide>(centre_y);
    auto const reach = static_cast<Wide>(integer_sqrt(static_cast<UnsignedWide>(limit)));
    Wide const first_row = std::max<Wide>(cy - reach, 0);
    Wide const last_row = std::min<Wide>(cy + reach, fb.height() - 1);
    for (Wide y = first_row; y <= last_row; ++y) {
        Wide const dy = y - cy;
        auto const half_width =
            static_cast<Wide>(integer_sqrt(static_cast<UnsignedWide>(limit - dy * dy)));
        Wide const left = std::max<Wide>(cx - half_width, 0);
        Wide const right = std::min<Wide>(cx + half_width, fb.width() - 1);
        if (left <= right) {
            fb.fill_span(static_cast<int>(y), static_cast<int>(left), static_cast<int>(right),
                         color);
        }
    }
}

}  // namespace runtime
