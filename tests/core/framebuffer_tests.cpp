/*
 * Checks a 4 by 3 framebuffer in two ways: its picture as rows of text, and its generation
 * counter, which must rise by one for each call that draws or clears and stay put for writes that
 * miss the area.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/framebuffer.h"
#include "pixel_picture.h"

namespace {

using runtime::Framebuffer;
using test::picture_rows;
using test::pixel_picture;

TEST(Framebuffer, starts_cleared_and_counts_every_change) {
    Framebuffer fb(4, 3);
    EXPECT_EQ(pixel_picture(fb), picture_rows({"....", "....", "...."}));
    std::uint64_t const start = fb.generation();

    fb.plot(3, 2, 5);
    EXPECT_EQ(fb.generation(), start + 1);
    // Row 0, columns 1 to 2 with both ends included; colour 12 shows as c.
    fb.fill_span(0, 1, 2, 12);
    EXPECT_EQ(fb.generation(), start + 2);
    EXPECT_EQ(pixel_picture(fb), picture_rows({".cc.", "....", "...5"}));

    fb.clear();
    EXPECT_EQ(fb.generation(), start + 3);
    EXPECT_EQ(pixel_picture(fb), picture_rows({"....", "....", "...."}));
}

TEST(Framebuffer, writes_outside_the_area_change_nothing) {
    Framebuffer fb(4, 3);
    std::uint64_t const start = fb.generation();
    fb.plot(-1, 0, 1);
    fb.plot(4, 0, 1);
    fb.plot(0, 3, 1);
    fb.fill_span(-1, 0, 3, 1);
    fb.fill_span(1, 4, 9, 1);
    // The end lies left of the start, so the span is empty.
    fb.fill_span(1, 2, 1, 1);
    EXPECT_EQ(fb.generation(), start);
    // Clipped to columns 0 and 1, not dropped.
    fb.fill_span(1, -5, 1, 7);
    EXPECT_EQ(pixel_picture(fb), picture_rows({"....", "77..", "...."}));
}

}  // namespace
