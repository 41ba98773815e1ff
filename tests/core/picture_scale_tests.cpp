/*
 * Checks the way from a 640x430 picture to the pixels on a screen. fit_picture places the picture
 * in a window, scaled_size limits how large it is computed, and scale_picture produces the pixels.
 * PictureScaler does the same step by step: it keeps the last frame, update returns the rectangle
 * that changed, and write copies that rectangle out. Expected pixels come from small tables worked
 * out by hand, or from cover and mix, which recompute the blending in integers for random
 * pictures.
 */
#include "runtime/picture_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/geometry.h"

namespace {

using runtime::FitMode;
using runtime::PictureRect;
using runtime::PictureScaler;
using runtime::RgbFrame;

std::string size_name(int width_px, int height_px) {
    return std::to_string(width_px) + "x" + std::to_string(height_px);
}

// The caller gives width * height pixels, row by row; nothing here checks the count.
RgbFrame frame_of(int width, int height, std::vector<std::uint32_t> pixels) {
    RgbFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = std::move(pixels);
    return frame;
}

// A picture of the lesson's size in which every pixel has a colour of its
// own at random, so that any pixel taken from the wrong place shows.
RgbFrame noise_picture(std::uint32_t seed) {
    RgbFrame frame;
    std::mt19937 random(seed);
    for (auto& pixel : frame.pixels) {
        // The mask leaves the top byte 0. The standard fixes the sequence of mt19937, so a seed
        // gives the same picture on every platform.
        pixel = random() & 0xffffffU;
    }
    return frame;
}

std::vector<std::uint32_t> scaled(RgbFrame const& source, int width_px, int height_px) {
    // The filler has a non-zero top byte, which the expected colours never have, so a pixel left
    // unwritten fails the comparison.
    std::vector<std::uint32_t> out(
        static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px), 0xdeadbeefU);
    runtime::scale_picture(source, width_px, height_px, out.data(),
                           static_cast<std::size_t>(width_px));
    return out;
}

std::uint32_t channel(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xffU; }

TEST(PictureScale, fits_the_picture_in_both_modes_on_the_screens_of_a_school) {
    struct Case {
        int width_px;
        int height_px;
        PictureRect sharp;
        PictureRect whole;
    };
    // Sharp takes the tighter axis and rounds down: at 1280x800 the height decides, 640 * 800 /
    // 430 = 1190.7 gives 1190, and half of the 90 left over is the margin of 45. Whole takes the
    // largest whole factor that fits both ways: 1920x1080 allows 3 across but only 2 down, hence
    // 1280x860.
    Case const cases[] = {
        // A projector in full screen: the height is filled.
        {1366, 768, {111, 0, 1143, 768}, {363, 169, 640, 430}},
        {1024, 768, {0, 40, 1024, 688}, {192, 169, 640, 430}},
        {1280, 800, {45, 0, 1190, 800}, {320, 185, 640, 430}},
        {1920, 1080, {156, 0, 1607, 1080}, {320, 110, 1280, 860}},
        {3840, 2160, {313, 0, 3214, 2160}, {320, 5, 3200, 2150}},
        // Whole factors are the same in both modes.
        {640, 430, {0, 0, 640, 430}, {0, 0, 640, 430}},
        {1280, 860, {0, 0, 1280, 860}, {0, 0, 1280, 860}},
        {1279, 900, {0, 20, 1279, 859}, {319, 235, 640, 430}},
        {640, 1000, {0, 285, 640, 430}, {0, 285, 640, 430}},
        // Below 1x both keep the proportions, at least a pixel a side.
        {320, 430, {0, 107, 320, 215}, {0, 107, 320, 215}},
        {639, 430, {0, 0, 639, 429}, {0, 0, 639, 429}},
        {640, 215, {160, 0, 320, 215}, {160, 0, 320, 215}},
        {1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}},
        // A minimised window has nothing to draw into.
        {0, 0, {}, {}},
        {640, 0, {}, {}},
        {-5, 430, {}, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(size_name(c.width_px, c.height_px));
        for (auto const mode : {FitMode::Sharp, FitMode::Whole}) {
            auto const fit = runtime::fit_picture(c.width_px, c.height_px, mode);
            auto const& expected = mode == FitMode::Sharp ? c.sharp : c.whole;
            EXPECT_EQ(fit.x_px, expected.x_px);
            EXPECT_EQ(fit.y_px, expected.y_px);
            EXPECT_EQ(fit.width_px, expected.width_px);
            EXPECT_EQ(fit.height_px, expected.height_px);
        }
    }
}

TEST(PictureScale, seams_blend_their_neighbours_by_the_covered_part) {
    constexpr std::uint32_t Red = 0xff0000;
    constexpr std::uint32_t Blue = 0x0000ff;
    struct Case {
        char const* name;
        RgbFrame source;
        int width_px;
        int height_px;
        std::vector<std::uint32_t> expected;
    };
    // Each channel is a mean weighted by covered area. In "three to two" a device pixel covers 1.5
    // logical ones, so half a blue pixel weighs a third: 255 / 3 = 85 = 0x55, and the whole green
    // one gives 170 = 0xaa. In "four to one" red is (0x40 + 0x80) / 4 = 0x30.
    Case const cases[] = {
        // 1.5x: the middle pixel covers half of each; 127.5 rounds up.
        {"two to three", frame_of(2, 1, {Red, Blue}), 3, 1, {Red, 0x800080, Blue}},
        // The same down a column.
        {"two rows to three", frame_of(1, 2, {Red, Blue}), 1, 3, {Red, 0x800080, Blue}},
        // 2x: no seams, each pixel doubled.
        {"two to four", frame_of(2, 1, {Red, Blue}), 4, 1, {Red, Red, Blue, Blue}},
        // 2/3x: the first device pixel covers all of the first logical one
        // and half of the second.
        {"three to two",
         frame_of(3, 1, {0x000000, 0x0000ff, 0x00ff00}),
         2,
         1,
         {0x000055, 0x00aa55}},
        // Below 1x, everything averaged into one.
        {"four to one", frame_of(2, 2, {0x400000, 0x800000, 0x000010, 0x000020}), 1, 1, {0x30000c}},
        // Three into one, in every channel: a third rounds down, two thirds
        // round up, down a column and along a row.
        {"a third down a column", frame_of(1, 3, {0x000000, 0x000000, 0x010101}), 1, 1, {0x000000}},
        {"two thirds down a column",
         frame_of(1, 3, {0x000000, 0x010101, 0x010101}),
         1,
         1,
         {0x010101}},
        {"a third along a row", frame_of(3, 1, {0x010101, 0x000000, 0x000000}), 1, 1, {0x000000}},
        {"two thirds along a row",
         frame_of(3, 1, {0x010101, 0x010101, 0x000000}),
         1,
         1,
         {0x010101}},
        // A corner where both axes straddle: a quarter of each.
        {"corner",
         frame_of(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}),
         3,
         3,
         {0xff0000, 0x808000, 0x00ff00, 0x800080, 0x808080, 0x80ff80, 0x0000ff, 0x8080ff,
          0xffffff}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scaled(c.source, c.width_px, c.height_px), c.expected);
    }
}

TEST(PictureScale, whole_factors_give_nearest_neighbour_pixels_in_both_modes) {
    auto const source = noise_picture(13);
    for (int factor = 1; factor <= 3; ++factor) {
        SCOPED_TRACE(factor);
        auto const width_px = runtime::ScreenWidthPx * factor;
        auto const height_px = runtime::ScreenHeightPx * factor;
        for (auto const mode : {FitMode::Sharp, FitMode::Whole}) {
            auto const fit = runtime::fit_picture(width_px, height_px, mode);
            ASSERT_EQ(fit.width_px, width_px);
            ASSERT_EQ(fit.height_px, height_px);
        }
        auto const out = scaled(source, width_px, height_px);
        // Mismatches are counted and checked once, because a check for each pixel could print over
        // two million failures at factor 3.
        std::size_t wrong = 0;
        for (int y = 0; y < height_px; ++y) {
            for (int x = 0; x < width_px; ++x) {
                // Integer division finds the block: at factor 3, device columns 3 to 5 all show
                // logical column 1.
                wrong += out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px) +
                             static_cast<std::size_t>(x)] != source.at(x / factor, y / factor);
            }
        }
        EXPECT_EQ(wrong, 0U);
    }
}

// Where device pixel d of an axis lies: inside logical pixel `first` when
// `straddles` is false, else across the seam after it, of which `first_part`
// out of `source` lies in `first`.
struct Cover {
    int first = 0;
    bool straddles = false;
    // Means something only when `straddles` is true; otherwise it is at least `source`.
    long long first_part = 0;
};

// Both axes are measured in units of 1 / (source * device), which keeps every edge an integer: a
// logical pixel is `device` long and a device pixel `source`. For source 640 and device 1143,
// pixel 1 runs from 640 to 1280 and the seam lies at 1143, so 503 parts of 640 belong to logical
// pixel 0 and 137 to pixel 1. This needs device >= source, or one device pixel could cross several
// seams.
Cover cover(int d, int source, int device) {
    auto const low = static_cast<long long>(d) * source;
    auto const high = low + source;
    Cover c;
    c.first = static_cast<int>(low / device);
    auto const seam = (c.first + 1LL) * device;
    // Ending exactly on the seam is not straddling. The last device pixel ends on the picture's
    // edge, so it never straddles, and callers can read the pixel at first + 1 without leaving the
    // picture.
    c.straddles = high > seam;
    c.first_part = seam - low;
    return c;
}

// Adding total / 2 before dividing rounds to nearest, halves up. With 503 of 640 parts of 255 over
// black, (128265 + 320) / 640 gives 200.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, long long a_part, long long total) {
    std::uint32_t result = 0;
    for (int shift : {16, 8, 0}) {
        auto const value =
            (channel(a, shift) * a_part + channel(b, shift) * (total - a_part) + total / 2) / total;
        result |= static_cast<std::uint32_t>(value) << shift;
    }
    return result;
}

TEST(PictureScale, blocks_keep_their_exact_colour_and_seams_only_blend_their_neighbours) {
    auto const source = noise_picture(17);
    std::pair<int, int> const screens[] = {
        {1366, 768}, {1024, 768}, {1280, 800}, {1920, 1080}, {3840, 2160}};
    for (auto const& [screen_width_px, screen_height_px] : screens) {
        // All these screens give a Sharp fit larger than the picture, as cover requires.
        auto const fit = runtime::fit_picture(screen_width_px, screen_height_px, FitMode::Sharp);
        SCOPED_TRACE(size_name(fit.width_px, fit.height_px));
        auto const out = scaled(source, fit.width_px, fit.height_px);
        std::size_t wrong_blocks = 0;
        std::size_t wrong_seams = 0;
        std::size_t wrong_corners = 0;
        for (int y = 0; y < fit.height_px; ++y) {
            auto const down = cover(y, runtime::ScreenHeightPx, fit.height_px);
            for (int x = 0; x < fit.width_px; ++x) {
                auto const across = cover(x, runtime::ScreenWidthPx, fit.width_px);
                auto const pixel = out[static_cast<std::size_t>(y) * fit.width_px + x];
                auto const here = source.at(across.first, down.first);
                if (!across.straddles && !down.straddles) {
                    wrong_blocks += pixel != here;
                } else if (!down.straddles) {
                    wrong_seams += pixel != mix(here, source.at(across.first + 1, down.first),
                                                across.first_part, runtime::ScreenWidthPx);
                } else if (!across.straddles) {
                    wrong_seams += pixel != mix(here, source.at(across.first, down.first + 1),
                                                down.first_part, runtime::ScreenHeightPx);
                } else {
                    // Where two seams cross, each channel lies between those
                    // of the four logical pixels around.
                    std::uint32_t const around[] = {here, source.at(across.first + 1, down.first),
                                                    source.at(across.first, down.first + 1),
                                                    source.at(across.first + 1, down.first + 1)};
                    // Only a range is checked here: the exact value at a crossing can depend on
                    // which axis is blended first and where the result is rounded.
                    for (int shift : {16, 8, 0}) {
                        std::uint32_t low = 255;
                        std::uint32_t high = 0;
                        for (auto const a : around) {
                            low = std::min(low, channel(a, shift));
                            high = std::max(high, channel(a, shift));
                        }
                        auto const value = channel(pixel, shift);
                        wrong_corners += value < low || value > high;
                    }
                }
            }
        }
        EXPECT_EQ(wrong_blocks, 0U);
        EXPECT_EQ(wrong_seams, 0U);
        EXPECT_EQ(wrong_corners, 0U);
    }
}

TEST(PictureScale, the_scaled_picture_is_capped_at_six_times) {
    EXPECT_EQ(runtime::MaxScaledWidthPx, 6 * runtime::ScreenWidthPx);
    EXPECT_EQ(runtime::MaxScaledHeightPx, 6 * runtime::ScreenHeightPx);
    struct Case {
        PictureRect fit;
        PictureRect expected;
    };
    // The cap shrinks the size but leaves the position as fitted: 7680x4320 in Sharp fits 6429
    // wide at x 625, and the capped 3840x2580 still starts at 625. In the last row 2000 rows allow
    // 640 * 2000 / 430 = 2976 columns.
    Case const cases[] = {
        {{313, 0, 3214, 2160}, {313, 0, 3214, 2160}},
        {{0, 0, 3840, 2580}, {0, 0, 3840, 2580}},
        // 8K full screen, both modes, and a window 32000 pixels square.
        {runtime::fit_picture(7680, 4320, FitMode::Sharp), {625, 0, 3840, 2580}},
        {runtime::fit_picture(7680, 4320, FitMode::Whole), {640, 10, 3840, 2580}},
        {runtime::fit_picture(32000, 32000, FitMode::Sharp), {0, 5250, 3840, 2580}},
        // Very wide: the height decides, within the limit.
        {{0, 0, 20000, 2000}, {0, 0, 2976, 2000}},
    };
    for (auto const& c : cases) {
        auto const size = runtime::scaled_size(c.fit);
        SCOPED_TRACE(size_name(c.fit.width_px, c.fit.height_px));
        EXPECT_EQ(size.x_px, c.expected.x_px);
        EXPECT_EQ(size.y_px, c.expected.y_px);
        EXPECT_EQ(size.width_px, c.expected.width_px);
        EXPECT_EQ(size.height_px, c.expected.height_px);
    }
    PictureScaler scaler;
    scaler.set_size(32000, 32000);
    EXPECT_EQ(scaler.width_px(), runtime::MaxScaledWidthPx);
    EXPECT_EQ(scaler.height_px(), runtime::MaxScaledHeightPx);
    // A negative side leaves no area, so the width reads 0 and update has nothing to report even
    // for a new frame.
    scaler.set_size(-1, 5);
    EXPECT_EQ(scaler.width_px(), 0);
    EXPECT_TRUE(scaler.update(noise_picture(1)).empty());
}

TEST(PictureScale, rescaling_what_changed_gives_the_full_rescale) {
    // The last two at the frame's own width, where its rows serve as the
    // scaler's.
    std::pair<int, int> const sizes[] = {{1143, 768}, {1607, 1080}, {1280, 860},
                                         {321, 215},  {640, 430},   {640, 900}};
    for (auto const& each : sizes) {
        // Plain names: a lambda below takes them.
        int const width_px = each.first;
        int const height_px = each.second;
        SCOPED_TRACE(size_name(width_px, height_px));
        PictureScaler scaler;
        scaler.set_size(width_px, height_px);
        std::vector<std::uint32_t> shown(
            static_cast<std::size_t>(width_px) * static_cast<std::size_t>(height_px), 0);
        // Acts as a window would: only the rectangle that update returns is copied, so `shown`
        // stays right only if that rectangle covers every pixel that changed. write expects a
        // pointer to the rectangle's own top left corner, with the stride of the full row.
        auto show = [&](RgbFrame const& frame) {
            auto const rect = scaler.update(frame);
            scaler.write(rect,
                         shown.data() + static_cast<std::size_t>(rect.y_px) * width_px + rect.x_px,
                         static_cast<std::size_t>(width_px));
            return rect;
        };
        auto frame = noise_picture(5);
        // The scaler holds no frame yet, so the first update must report the whole area.
        auto const all = show(frame);
        EXPECT_EQ(all.width_px, width_px);
        EXPECT_EQ(all.height_px, height_px);
        EXPECT_TRUE(show(frame).empty()) << "nothing changed";

        std::mt19937 random(23);
        for (int step = 0; step < 40; ++step) {
            if (step % 10 == 9) {
                // A cleared screen.
                std::fill(frame.pixels.begin(), frame.pixels.end(), random() & 0xffffffU);
            } else {
                // A dot or a small box anywhere, the edges included.
                int const x = static_cast<int>(random() % runtime::ScreenWidthPx);
                int const y = static_cast<int>(random() % runtime::ScreenHeightPx);
                int const size = step % 2 == 0 ? 1 : 1 + static_cast<int>(random() % 40);
                for (int dy = 0; dy < size && y + dy < runtime::ScreenHeightPx; ++dy) {
                    for (int dx = 0; dx < size && x + dx < runtime::ScreenWidthPx; ++dx) {
                        // Flipping the top bit of each channel always changes the pixel; a random
                        // colour could repeat the old one and leave nothing to redraw.
                        frame.pixels[static_cast<std::size_t>(y + dy) * runtime::ScreenWidthPx +
                                     static_cast<std::size_t>(x + dx)] ^= 0x808080U;
                    }
                }
                if (size == 1) {
                    // A dot costs its block and the seams around it.
                    auto const rect = show(frame);
                    // A logical pixel is width_px / 640 device pixels wide and rarely starts on a
                    // device edge, so it can touch one part-covered pixel at either end. At 1143
                    // it is 1.79 wide and touches at most 3, which is 1 + 2.
                    EXPECT_LE(rect.width_px, width_px / runtime::ScreenWidthPx + 2);
                    EXPECT_LE(rect.height_px, height_px / runtime::ScreenHeightPx + 2);
                    // The dot has already been shown above, where its rectangle was needed.
                    continue;
                }
            }
            show(frame);
        }
        EXPECT_EQ(shown, scaled(frame, width_px, height_px));
        EXPECT_TRUE(scaler.refresh().empty()) << "up to date";

        // A new size scales the frame kept, with no frame given again.
        scaler.set_size(width_px + 1, height_px);
        auto const again = scaler.refresh();
        // `wider` is sized for this width and written from its start, so the rectangle must be the
        // full width before write is called.
        ASSERT_EQ(again.width_px, width_px + 1);
        std::vector<std::uint32_t> wider(static_cast<std::size_t>(width_px + 1) *
                                         static_cast<std::size_t>(height_px));
        scaler.write(again, wider.data(), static_cast<std::size_t>(width_px + 1));
        EXPECT_EQ(wider, scaled(frame, width_px + 1, height_px));
    }
}

}  // namespace
