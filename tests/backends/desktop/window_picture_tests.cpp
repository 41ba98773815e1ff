#include "window_picture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using runtime::PictureRect;
using runtime::RgbFrame;
using runtime::desktop::WindowPicture;

struct Dot {
    int x;
    int y;
    std::uint32_t color;
};

// A 4x2 frame, every pixel black but the dots given.
RgbFrame frame_with(std::initializer_list<Dot> dots) {
    RgbFrame frame;
    frame.width = 4;
    frame.height = 2;
    frame.pixels.assign(8, 0);
    for (auto const& dot : dots) {
        frame.pixels[static_cast<std::size_t>(dot.y * 4 + dot.x)] = dot.color;
    }
    return frame;
}

void expect_rect(PictureRect const& rect, PictureRect const& expected) {
    EXPECT_EQ(rect.x_px, expected.x_px);
    EXPECT_EQ(rect.y_px, expected.y_px);
    EXPECT_EQ(rect.width_px, expected.width_px);
    EXPECT_EQ(rect.height_px, expected.height_px);
}

// The scaled picture, whole, as a window would hold it.
std::vector<std::uint32_t> all_pixels(WindowPicture const& picture) {
    std::vector<std::uint32_t> pixels(
        static_cast<std::size_t>(picture.width_px() * picture.height_px()), 0xdeadbeef);
    picture.write({0, 0, picture.width_px(), picture.height_px()}, pixels.data(),
                  static_cast<std::size_t>(picture.width_px()));
    return pixels;
}

TEST(WindowPicture, the_first_size_waits_whole_then_only_what_each_frame_changed) {
    WindowPicture picture;
    picture.take(frame_with({}));
    EXPECT_TRUE(picture.take_waiting().empty()) << "no size, nothing to draw";

    picture.set_size(8, 4);
    expect_rect(picture.take_waiting(), {0, 0, 8, 4});
    EXPECT_TRUE(picture.take_waiting().empty()) << "taken once";

    picture.take(frame_with({{2, 1, 0x111111}}));
    expect_rect(picture.take_waiting(), {4, 2, 2, 2});

    // Two frames before the window draws: both changes wait, as one rectangle.
    picture.take(frame_with({{0, 0, 0x222222}, {2, 1, 0x111111}}));
    picture.take(frame_with({{0, 0, 0x222222}, {2, 1, 0x111111}, {3, 1, 0x333333}}));
    expect_rect(picture.take_waiting(), {0, 0, 8, 4});
    auto const pixels = all_pixels(picture);
    EXPECT_EQ(pixels[0], 0x222222u);
    EXPECT_EQ(pixels[2 * 8 + 4], 0x111111u);
    EXPECT_EQ(pixels[3 * 8 + 7], 0x333333u);
    EXPECT_EQ(pixels[2 * 8 + 2], 0u);
}

TEST(WindowPicture, a_new_size_before_the_window_drew_waits_within_that_size) {
    WindowPicture picture;
    picture.take(frame_with({}));
    picture.set_size(16, 8);
    EXPECT_FALSE(picture.take_waiting().empty());

    // A change at the bottom right, waiting at 16x8 when the window shrinks:
    // all that waits lies in the new size, and the kept frame has the change.
    picture.take(frame_with({{3, 1, 0x333333}}));
    picture.set_size(4, 2);
    expect_rect(picture.take_waiting(), {0, 0, 4, 2});
    EXPECT_EQ(all_pixels(picture)[7], 0x333333u);
}

TEST(WindowPicture, redo_all_makes_the_whole_picture_wait_at_the_same_size) {
    WindowPicture picture;
    picture.take(frame_with({{1, 0, 0x444444}}));
    picture.set_size(8, 4);
    picture.take_waiting();
    picture.redo_all();
    EXPECT_EQ(picture.width_px(), 8);
    EXPECT_EQ(picture.height_px(), 4);
    expect_rect(picture.take_waiting(), {0, 0, 8, 4});
    EXPECT_EQ(all_pixels(picture)[2], 0x444444u);
}

}  // namespace
