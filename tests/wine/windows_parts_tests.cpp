// The Windows window's parts that need no Windows: the one key mapping, the
// joining of UTF-16 surrogates from WM_CHAR, and the PNG encoder of the
// Windows build, which must write the pixels that the Linux build's writes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "headless/picture_files.h"
#include "png_reader.h"
#include "test_files.h"
#include "win32/win32_keys.h"

#ifdef LOCUS_HAVE_STB_ENCODER
#include "headless/png_encoder.h"
#endif

namespace {

using runtime::Key;
using namespace runtime::win32;

struct KeyCase {
    unsigned virtual_key;
    bool alt;
    bool repeat;
    std::optional<Key> key;
    bool toggle;
    bool handled;
    bool toggle_fit = false;
};

TEST(Win32Keys, one_mapping_for_the_named_keys_the_trap_and_full_screen) {
    KeyCase const cases[] = {
        {VirtualKeyReturn, false, false, runtime::KeyEnter, false, true},
        {VirtualKeyReturn, false, true, runtime::KeyEnter, false, true},
        {VirtualKeyReturn, true, false, std::nullopt, true, true},
        {VirtualKeyReturn, true, true, std::nullopt, false, true},
        {VirtualKeyBack, false, true, runtime::KeyBackspace, false, true},
        {VirtualKeyEscape, false, false, runtime::KeyEscape, false, true},
        {VirtualKeyTab, false, false, runtime::KeyTab, false, true},
        {VirtualKeyTab, true, false, std::nullopt, false, false},
        {VirtualKeyF1, false, false, runtime::KeyF1, false, true},
        {VirtualKeyF1, false, true, std::nullopt, false, false},
        {VirtualKeyF9, false, false, std::nullopt, false, true, true},
        {VirtualKeyF9, false, true, std::nullopt, false, true, false},
        {VirtualKeyF11, false, false, std::nullopt, true, true},
        {VirtualKeyF11, false, true, std::nullopt, false, true},
        // Letters and digits come as WM_CHAR, not from their key presses.
        {'A', false, false, std::nullopt, false, false},
        {'1', false, false, std::nullopt, false, false},
        // F4 belongs to the desktop (Alt+F4 closes the window).
        {0x73, true, false, std::nullopt, false, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key " << c.virtual_key << " alt " << c.alt << " repeat " << c.repeat);
        auto const action = key_action(c.virtual_key, c.alt, c.repeat);
        EXPECT_EQ(action.key, c.key);
        EXPECT_EQ(action.toggle_fullscreen, c.toggle);
        EXPECT_EQ(action.handled, c.handled);
        EXPECT_EQ(action.toggle_fit, c.toggle_fit);
    }
}

TEST(Win32Keys, utf16_units_are_joined_into_characters) {
    struct Case {
        char const* name;
        std::vector<std::uint16_t> units;
        std::vector<char32_t> characters;
    };
    Case const cases[] = {
        {"a digit", {u'5'}, {U'5'}},
        {"a full-width digit from the input method", {0xff11, 0xff12}, {U'１', U'２'}},
        {"a surrogate pair", {0xd840, 0xdc0b}, {U'\U0002000B'}},
        {"a lone low surrogate", {0xdc0b, u'1'}, {U'1'}},
        {"a high surrogate without its partner", {0xd840, u'1'}, {U'1'}},
        {"two high surrogates, then a low one", {0xd840, 0xd841, 0xdc00}, {U'\U00020400'}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Utf16Joiner joiner;
        std::vector<char32_t> characters;
        for (auto const unit : c.units) {
            if (auto const character = joiner.take(unit)) {
                characters.push_back(*character);
            }
        }
        EXPECT_EQ(characters, c.characters);
    }
}

TEST(Win32Keys, control_characters_are_not_typed_text) {
    for (char32_t const control : {U'\r', U'\b', U'\x1b', U'\t', U'\x7f', U'\x01'}) {
        EXPECT_FALSE(is_typed_text(control)) << static_cast<unsigned>(control);
    }
    for (char32_t const text : {U' ', U'0', U'.', U'-', U'１', U'\U0002000B'}) {
        EXPECT_TRUE(is_typed_text(text)) << static_cast<unsigned>(text);
    }
}

#ifdef LOCUS_HAVE_STB_ENCODER
// A few pixels of every kind: the palette's colours, the channels' extremes
// and a width whose rows are not a multiple of four bytes.
TEST(WindowsPngEncoder, writes_the_pixels_that_the_linux_build_writes) {
    test::TemporaryFolder const folder;
    runtime::RgbFrame frame;
    frame.width = 7;
    frame.height = 3;
    frame.pixels = {0x000000, 0xffffff, 0xff0000, 0x00ff00, 0x0000ff, 0x808080, 0x010203,
                    0xfefdfc, 0x00aaaa, 0xaa5500, 0x555555, 0x5555ff, 0x55ff55, 0xff55ff,
                    0x123456, 0x654321, 0xabcdef, 0x0f0f0f, 0xf0f0f0, 0x7f8081, 0x000001};
    std::string error;
    auto const linux_path = folder / "libpng.png";
    ASSERT_TRUE(runtime::headless::write_png(linux_path.string(), frame, error)) << error;

    std::vector<std::uint8_t> samples;
    for (auto const pixel : frame.pixels) {
        samples.push_back(static_cast<std::uint8_t>(pixel >> 16));
        samples.push_back(static_cast<std::uint8_t>(pixel >> 8));
        samples.push_back(static_cast<std::uint8_t>(pixel));
    }
    std::vector<std::byte> encoded;
    ASSERT_TRUE(
        runtime::headless::encode_png(encoded, frame.width, frame.height, 3, samples.data()));
    auto const windows_path = folder / "stb.png";
    auto* const file = std::fopen(windows_path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(encoded.data(), 1, encoded.size(), file);
    ASSERT_EQ(std::fclose(file), 0);

    auto const from_linux = test::read_png(linux_path);
    auto const from_windows = test::read_png(windows_path);
    ASSERT_TRUE(from_linux && from_windows);
    EXPECT_EQ(from_windows->width, frame.width);
    EXPECT_EQ(from_windows->height, frame.height);
    EXPECT_EQ(from_windows->pixels, from_linux->pixels);
    EXPECT_EQ(from_windows->pixels, frame.pixels);
}

#endif

}  // namespace
