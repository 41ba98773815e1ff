// The Windows window's parts that need no Windows: the one key mapping, the
// joining of UTF-16 surrogates from WM_CHAR, and the PNG encoder of the
// Windows build, which must write the pixels that the Linux build's writes.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture_files.h"
#include "png_reader.h"
#include "program_icon.h"
#include "test_files.h"
#include "win32_keys.h"

#ifdef LOCUS_HAVE_STB_ENCODER
#include "png_encoder.h"
#endif

namespace {

using namespace runtime::win32;
using runtime::is_typed_text;

TEST(Win32Keys, virtual_keys_map_to_the_window_keys_and_print_screen_saves_on_release) {
    struct Case {
        unsigned virtual_key;
        runtime::WindowKey key;
    };
    Case const cases[] = {
        {VirtualKeyReturn, runtime::WindowKey::Enter},
        {VirtualKeyBack, runtime::WindowKey::Backspace},
        {VirtualKeyEscape, runtime::WindowKey::Escape},
        {VirtualKeyTab, runtime::WindowKey::Tab},
        {VirtualKeyF1, runtime::WindowKey::F1},
        {VirtualKeyF9, runtime::WindowKey::F9},
        {VirtualKeyF11, runtime::WindowKey::F11},
        {VirtualKeyF12, runtime::WindowKey::F12},
        // Print Screen's press is the system's; its release saves.
        {VirtualKeySnapshot, runtime::WindowKey::Other},
        // Letters and digits come as WM_CHAR, not from their key presses.
        {'A', runtime::WindowKey::Other},
        {'1', runtime::WindowKey::Other},
        // F4 belongs to the desktop (Alt+F4 closes the window).
        {0x73, runtime::WindowKey::Other},
    };
    // The number is printed on failure because the cases have no names.
    for (auto const& c : cases) {
        EXPECT_EQ(window_key(c.virtual_key), c.key) << "key " << c.virtual_key;
    }
    // The window keeps Alt+Enter from DefWindowProc, which would ring the bell.
    auto const alt_enter = key_action(VirtualKeyReturn, true, false);
    EXPECT_TRUE(alt_enter.toggle_fullscreen);
    EXPECT_TRUE(alt_enter.own);
    EXPECT_FALSE(key_action(VirtualKeySnapshot, false, false).save_picture);

    // Saving hangs on the release alone: the press above must not save, or one tap would save
    // twice.
    auto const released = key_released(VirtualKeySnapshot);
    EXPECT_TRUE(released.save_picture);
    EXPECT_TRUE(released.own);
    // These keys act when pressed. If their release did anything too, one tap of F11 would switch
    // full screen on and off again.
    for (auto const other : {VirtualKeyF12, VirtualKeyReturn, VirtualKeyF11}) {
        auto const action = key_released(other);
        EXPECT_FALSE(action.save_picture || action.toggle_fullscreen || action.own)
            << "key " << other;
    }
}

// A pair gives 0x10000 plus ten bits from each half: 0xd840 and 0xdc0b give 0x10000 + (0x40 << 10)
// + 0x0b = 0x2000B. A half without its partner is dropped and must not swallow the unit after it.
// Of two high halves the later one counts: 0xd841 with 0xdc00 gives 0x20400.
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
        // A new joiner for each case, since it holds a high surrogate between calls and one left
        // over would leak into the next case.
        Utf16Joiner joiner;
        std::vector<char32_t> characters;
        for (auto const unit : c.units) {
            // Nothing comes back for a unit that completes no character, so the list holds
            // finished characters only.
            if (auto const character = joiner.take(unit)) {
                characters.push_back(*character);
            }
        }
        EXPECT_EQ(characters, c.characters);
    }
}

// Enter, Backspace, Escape and Tab are window keys in the mapping above, so their characters must
// not count as text as well. The texts to accept include a full-width digit and a character beyond
// 16 bits.
TEST(Win32Keys, control_characters_are_not_typed_text) {
    for (char32_t const control : {U'\r', U'\b', U'\x1b', U'\t', U'\x7f', U'\x01'}) {
        EXPECT_FALSE(is_typed_text(control)) << static_cast<unsigned>(control);
    }
    for (char32_t const text : {U' ', U'0', U'.', U'-', U'１', U'\U0002000B'}) {
        EXPECT_TRUE(is_typed_text(text)) << static_cast<unsigned>(text);
    }
}

#ifdef LOCUS_ICON_GEN
// The .ico of the program's resources, as icon_gen writes it: every size in
// its directory, each image the icon that draw_program_icon draws, pixel for
// pixel with its alpha: the small ones as bitmaps (bottom-up BGRA, then the
// mask, set where the icon is transparent), the large ones as PNG.
TEST(WindowsIcon, ico_file_holds_every_size_of_the_program_icon) {
    test::TemporaryFolder const folder;
    auto const path = folder / "locus.ico";
    // The sizes here must be the ones in the array below, in the same order, because the directory
    // is checked entry by entry against it. The quotes keep the path one word for the shell.
    auto const command =
        std::string(LOCUS_ICON_GEN) + " --ico '" + path.string() + "' 16 24 32 48 64 128 256";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto const file = test::read_file(path);
    // The cast keeps bytes from 0x80 up from turning negative where char is signed. Reading past
    // the end throws, which fails the test instead of reading stray memory.
    auto const byte = [&file](std::size_t at) { return static_cast<std::uint8_t>(file.at(at)); };
    // Numbers in the file have their low byte first: 0x28 0x00 reads as 40.
    auto const u16 = [&byte](std::size_t at) {
        return unsigned{byte(at)} | unsigned{byte(at + 1)} << 8;
    };
    auto const u32 = [&u16](std::size_t at) {
        return std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16;
    };
    ASSERT_GE(file.size(), 6u);
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u) << "an icon, not a cursor";
    int const sizes[] = {16, 24, 32, 48, 64, 128, 256};
    ASSERT_EQ(u16(4), std::size(sizes));
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        auto const size = sizes[i];
        SCOPED_TRACE(std::to_string(size) + " px");
        // The directory follows a header of 6 bytes and has 16 bytes an entry, so the entry of the
        // seventh size starts at 6 + 16 * 6 = 102.
        auto const entry = 6 + 16 * i;
        // Width and height have one byte each, which cannot hold 256; the format writes 0 for it.
        EXPECT_EQ(byte(entry), size == 256 ? 0 : size);
        EXPECT_EQ(byte(entry + 1), size == 256 ? 0 : size);
        EXPECT_EQ(u16(entry + 6), 32u) << "bits per pixel";
        auto const length = u32(entry + 8);
        auto const offset = u32(entry + 12);
        // Widened before adding, so that a sum beyond 32 bits cannot wrap round and pass. The
        // reads below rely on this check.
        ASSERT_LE(std::size_t{offset} + length, file.size());
        auto const drawn = runtime::desktop::draw_program_icon(size);
        std::vector<std::uint32_t> pixels;
        // The image's own first bytes tell its kind; the checks on the size in each branch then
        // hold the kind to the 128-pixel limit.
        if (file.compare(offset, 4, "\x89PNG") == 0) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data() + offset, length));
            // Blue, green, red, alpha in memory make 0xAARRGGBB as a little-endian 32-bit value,
            // the form of the drawn pixels, so the two can be compared directly.
            image.format = PNG_FORMAT_BGRA;
            ASSERT_EQ(image.width, static_cast<png_uint_32>(size));
            pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
            ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
            EXPECT_GE(size, 128) << "only the large sizes are PNG";
        } else {
            EXPECT_LT(size, 128) << "the large sizes are PNG";
            EXPECT_EQ(u32(offset), 40u) << "BITMAPINFOHEADER";
            EXPECT_EQ(u32(offset + 4), static_cast<std::uint32_t>(size));
            // The header counts the rows of the pixels and of the mask together, so a 16-pixel
            // icon says 32.
            EXPECT_EQ(u32(offset + 8), static_cast<std::uint32_t>(2 * size)) << "pixels and mask";
            // A mask row has one bit a pixel, filled up to whole groups of 4 bytes: 4 bytes for
            // 16, 24 and 32 pixels, 8 for 48 and 64.
            auto const mask_row = static_cast<std::size_t>((size + 31) / 32 * 4);
            auto const bits = offset + 40;
            auto const mask = bits + static_cast<std::size_t>(size * size * 4);
            // Header, pixels and mask must fill the entry exactly: for 16 pixels 40 + 1024 + 4 *
            // 16 = 1128 bytes.
            ASSERT_EQ(40 + static_cast<std::size_t>(size * size * 4) + mask_row * size, length);
            for (int y = 0; y < size; ++y) {
                // The file's first row is the bottom one. Reading from its last row back collects
                // the pixels top-down, as they are drawn.
                auto const row = static_cast<std::size_t>(size - 1 - y);
                for (int x = 0; x < size; ++x) {
                    auto const pixel = u32(bits + (row * size + x) * 4);
                    pixels.push_back(pixel);
                    // The leftmost pixel is the highest bit of its byte: x = 10 is bit 0x20 of the
                    // row's second byte. The bit must be set only where alpha is 0, so a
                    // half-transparent edge pixel stays unmasked.
                    auto const masked =
                        (byte(mask + row * mask_row + x / 8) & (0x80 >> (x % 8))) != 0;
                    EXPECT_EQ(masked, (pixel >> 24) == 0) << "mask at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(pixels, drawn.pixels);
    }
}
#endif

#ifdef LOCUS_HAVE_STB_ENCODER
// A few pixels of every kind: the palette's colours, the channels' extremes
// and a width whose rows are not a multiple of four bytes.
TEST(WindowsPngEncoder, writes_the_pixels_that_the_linux_build_writes) {
    test::TemporaryFolder const folder;
    // Seven pixels of three samples make rows of 21 bytes, so an encoder that took rows to be
    // padded to 4 bytes would shift the second and third rows.
    runtime::RgbFrame frame;
    frame.width = 7;
    frame.height = 3;
    frame.pixels = {0x000000, 0xffffff, 0xff0000, 0x00ff00, 0x0000ff, 0x808080, 0x010203,
                    0xfefdfc, 0x00aaaa, 0xaa5500, 0x555555, 0x5555ff, 0x55ff55, 0xff55ff,
                    0x123456, 0x654321, 0xabcdef, 0x0f0f0f, 0xf0f0f0, 0x7f8081, 0x000001};
    std::string error;
    auto const linux_path = folder / "libpng.png";
    ASSERT_TRUE(runtime::io::write_png(linux_path.string(), frame, error)) << error;

    // The encoder takes separate bytes in the order red, green, blue: 0x123456 becomes 0x12, 0x34,
    // 0x56. The casts keep the low byte of each shifted value.
    std::vector<std::uint8_t> samples;
    for (auto const pixel : frame.pixels) {
        samples.push_back(static_cast<std::uint8_t>(pixel >> 16));
        samples.push_back(static_cast<std::uint8_t>(pixel >> 8));
        samples.push_back(static_cast<std::uint8_t>(pixel));
    }
    std::vector<std::byte> encoded;
    ASSERT_TRUE(
        runtime::io::encode_png_with_stb(encoded, frame.width, frame.height, 3, samples.data()));
    auto const windows_path = folder / "stb.png";
    auto* const file = std::fopen(windows_path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(encoded.data(), 1, encoded.size(), file);
    // Closing flushes what is still buffered, so a failed late write shows here and not as a
    // puzzling picture below.
    ASSERT_EQ(std::fclose(file), 0);

    // Both files go through the same reader and only the pixels are compared: two encoders may
    // compress the same picture into different bytes.
    auto const from_linux = test::read_png(linux_path);
    auto const from_windows = test::read_png(windows_path);
    ASSERT_TRUE(from_linux && from_windows);
    EXPECT_EQ(from_windows->width, frame.width);
    EXPECT_EQ(from_windows->height, frame.height);
    EXPECT_EQ(from_windows->pixels, from_linux->pixels);
    // Compared with the source as well, since two encoders that made the same mistake would still
    // agree with each other.
    EXPECT_EQ(from_windows->pixels, frame.pixels);
}

#endif

}  // namespace
