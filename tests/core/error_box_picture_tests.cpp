// The picture of the program's own error box, pixel by pixel: its size and
// the place of the OK button for texts of one, several and over-long lines,
// the icon against its definition, the text against the lesson's own text
// layer, the button, and the background everywhere else.

#include "runtime/error_box_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "core/compositor.h"
#include "core/framebuffer.h"
#include "core/text_layer.h"
#include "runtime/palette.h"
#include "runtime/utf8.h"

namespace {

using runtime::draw_error_box;
using runtime::PixelRect;
namespace box = runtime::error_box;

std::string const Report = "続行不可能なエラーが発生しました locus [3022行]\n";

bool is(runtime::RgbFrame const& picture, int x, int y, runtime::ColorIndex color) {
    return picture.at(x, y) == runtime::rgb_of(color);
}

TEST(ErrorBoxPicture, size_and_button_follow_the_lines_of_the_text) {
    struct Case {
        char const* what;
        std::string text;
        int width_px, height_px;
        PixelRect button;
    };
    Case const cases[] = {
        // 47 cells of text: 60 + 376 + 16 wide; the button centred.
        {"the report", Report, 452, 100, {190, 64, 72, 24}},
        {"no text: the narrowest box", "", 200, 100, {64, 64, 72, 24}},
        {"a final line break adds no line", "A\n", 200, 100, {64, 64, 72, 24}},
        {"two lines are as high as the icon", "A\nB", 200, 100, {64, 64, 72, 24}},
        {"three lines push the button down", "A\nB\nC", 200, 116, {64, 80, 72, 24}},
        {"a blank line counts", "A\n\nC", 200, 116, {64, 80, 72, 24}},
        {"control characters are left out", "A\tB\rC", 200, 100, {64, 64, 72, 24}},
        // 64 cells at most a line: 70 characters take two lines.
        {"a long line is broken after 64 cells", std::string(70, 'x'), 588, 100, {258, 64, 72, 24}},
        // A full-width character that would end in cell 65 starts the next
        // line whole.
        {"a wide character is not split", std::string(63, 'x') + "あ", 580, 100, {254, 64, 72, 24}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const made = draw_error_box(c.text);
        EXPECT_EQ(made.picture.width, c.width_px);
        EXPECT_EQ(made.picture.height, c.height_px);
        EXPECT_EQ(made.picture.pixels.size(),
                  static_cast<std::size_t>(c.width_px) * static_cast<std::size_t>(c.height_px));
        EXPECT_EQ(made.ok_button.x_px, c.button.x_px);
        EXPECT_EQ(made.ok_button.y_px, c.button.y_px);
        EXPECT_EQ(made.ok_button.width_px, c.button.width_px);
        EXPECT_EQ(made.ok_button.height_px, c.button.height_px);
    }
}

// Every pixel of the report's box: the icon, the text, the button, and the
// background around them.
TEST(ErrorBoxPicture, every_pixel_of_the_report_is_icon_text_button_or_background) {
    auto const made = draw_error_box(Report);
    auto const& picture = made.picture;

    // The text as the lesson's text layer shows it, at row 0 of a screen.
    runtime::TextLayer layer;
    layer.print(runtime::decode_utf8("続行不可能なエラーが発生しました locus [3022行]"));
    runtime::RgbFrame lesson_text;
    runtime::compose(runtime::Framebuffer(), layer, std::nullopt, lesson_text);
    PixelRect const text{box::TextLeftPx, 24, 47 * 8, 16};

    PixelRect const icon{box::MarginPx, box::MarginPx, box::IconSizePx, box::IconSizePx};
    auto const& button = made.ok_button;
    // The label "OK", two cells in the middle of the button.
    PixelRect const label{button.x_px + 28, button.y_px + 4, 16, 16};
    runtime::TextLayer ok_layer;
    ok_layer.print(U"OK");
    runtime::RgbFrame ok_text;
    runtime::compose(runtime::Framebuffer(), ok_layer, std::nullopt, ok_text);

    int wrong = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            bool expected = false;
            if (icon.contains(x, y)) {
                // A disc of radius 15 around the icon's (16, 16), crossed by
                // two strokes three pixels wide along its diagonals.
                auto const dx = x - icon.x_px - 16;
                auto const dy = y - icon.y_px - 16;
                auto const on_cross =
                    dy >= -5 && dy <= 5 && (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1);
                expected = dx * dx + dy * dy > 225 ? is(picture, x, y, box::Background)
                           : on_cross              ? is(picture, x, y, box::IconCross)
                                                   : is(picture, x, y, box::IconDisc);
            } else if (text.contains(x, y)) {
                auto const lit = lesson_text.at(x - text.x_px, y - text.y_px) != 0;
                expected = is(picture, x, y, lit ? box::TextColor : box::Background);
            } else if (button.contains(x, y)) {
                auto const border = x < button.x_px + 2 || x >= button.x_px + button.width_px - 2 ||
                                    y < button.y_px + 2 || y >= button.y_px + button.height_px - 2;
                auto const lit =
                    label.contains(x, y) && ok_text.at(x - label.x_px, y - label.y_px) != 0;
                expected = is(picture, x, y,
                              border ? box::ButtonBorder
                              : lit  ? box::TextColor
                                     : box::ButtonFace);
            } else {
                expected = is(picture, x, y, box::Background);
            }
            if (!expected && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << picture.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ErrorBoxPicture, malformed_text_shows_as_the_replacement_character) {
    EXPECT_EQ(draw_error_box("A\xff").picture.pixels,
              draw_error_box(runtime::encode_utf8(U"A\uFFFD")).picture.pixels);
    EXPECT_NE(draw_error_box("A\xff").picture.pixels, draw_error_box("A").picture.pixels);
}

TEST(PixelRect, contains_its_pixels_only) {
    PixelRect const rect{10, 20, 3, 2};
    EXPECT_TRUE(rect.contains(10, 20));
    EXPECT_TRUE(rect.contains(12, 21));
    EXPECT_FALSE(rect.contains(13, 21));
    EXPECT_FALSE(rect.contains(12, 22));
    EXPECT_FALSE(rect.contains(9, 20));
    EXPECT_FALSE(rect.contains(10, 19));
}

}  // namespace
