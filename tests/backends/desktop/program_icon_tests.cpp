/*
 * Draws the program icon at four sizes and samples single pixels, placing the samples by fractions
 * of the side, several of them from IconLayout, so that one set of expectations serves each size.
 */
#include "program_icon.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "runtime/palette.h"

namespace {

TEST(ProgramIcon, shows_a_and_b_in_the_lesson_colours_on_a_rounded_black_square) {
    constexpr runtime::desktop::IconLayout Layout;
    for (int const size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        auto const icon = runtime::desktop::draw_program_icon(size);
        ASSERT_EQ(icon.size_px, size);
        ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(size * size));
        // Fractions of the side become indices by truncation: at size 16, (0.25, 0.2) gives column
        // 4 and row 3.
        auto pixel_at = [&](double x, double y) {
            return icon.at(static_cast<int>(x * size), static_cast<int>(y * size));
        };
        // Rounded corners: transparent.
        EXPECT_EQ(icon.at(0, 0) >> 24, 0u);
        EXPECT_EQ(icon.at(size - 1, size - 1) >> 24, 0u);
        // The points, opaque, in the colours the lesson gives A and B.
        EXPECT_EQ(pixel_at(Layout.point_a_x, Layout.baseline_y),
                  0xff000000u | runtime::Palette[11]);
        EXPECT_EQ(pixel_at(Layout.point_b_x, Layout.baseline_y),
                  0xff000000u | runtime::Palette[13]);
        // The background between the parts is black.
        EXPECT_EQ(pixel_at(0.25, 0.2), 0xff000000u | runtime::Palette[0]);
    }
    // Size 0 is accepted and comes back as an icon of size 0.
    EXPECT_EQ(runtime::desktop::draw_program_icon(0).size_px, 0);
}

}  // namespace
