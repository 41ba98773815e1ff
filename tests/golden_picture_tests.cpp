// Whole screens of both lessons, each made headless from a fixed seed and key
// script and written as --shot writes it, compared byte for byte with the
// picture kept in tests/golden/. On a mismatch the picture made now is left
// beside the golden one as NAME.actual.png for a person to look at. After a
// change that is meant to change what the pupil sees, LOCUS_UPDATE_GOLDEN=1
// makes the test write the new pictures over the golden ones instead (see
// tests/golden/README.md).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "harness.h"
#include "headless/picture_files.h"
#include "png_reader.h"

namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::read_png;

fs::path const GoldenDir = fs::path(LOCUS_TEST_DATA_DIR).parent_path() / "golden";

struct Screen {
    char const* name;
    std::uint32_t seed;
    char const* keys;
};

// Seed 1 throughout. A demonstration is paused by F1 at a fixed virtual time,
// so its picture is one moment of the animation; an end prompt is reached by
// letting the demonstration run to its end.
Screen const Screens[] = {
    {"menu", 1, ""},
    {"two-point-figure", 1, "1"},
    {"two-line-figure", 1, "2"},
    {"two-point-construction", 1, "15{Enter}"},
    {"two-line-construction", 1, "23{Enter}"},
    {"two-point-demonstration", 1, "1 0{Enter}{wait 3}{F1}"},
    {"two-line-demonstration", 1, "2 0{Enter}{wait 5}{F1}"},
    {"two-point-end-prompt", 1, "1 0{Enter}{wait 200}"},
    {"two-line-end-prompt", 1, "2 0{Enter}{wait 400}"},
};

bool updating() {
    auto const* value = std::getenv("LOCUS_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// How the pictures differ, in words: their sizes, or how many pixels differ.
std::string difference(fs::path const& golden, runtime::RgbFrame const& actual) {
    auto const expected = read_png(golden);
    if (!expected) {
        return "the golden picture cannot be read as a PNG file";
    }
    if (expected->width != actual.width || expected->height != actual.height) {
        return "the golden picture is " + std::to_string(expected->width) + "x" +
               std::to_string(expected->height) + ", the picture made now " +
               std::to_string(actual.width) + "x" + std::to_string(actual.height);
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        differing += expected->pixels[i] != actual.pixels[i] ? 1 : 0;
    }
    if (differing == 0) {
        return "the pixels are the same, only the bytes of the file differ";
    }
    return std::to_string(differing) + " of " + std::to_string(actual.pixels.size()) +
           " pixels differ";
}

// Writes the picture as --shot does and compares the file with NAME.png in
// `golden_dir`: an empty answer when they are the same byte for byte, else
// what differs, with the picture left as NAME.actual.png beside the golden
// one. When updating, the picture becomes the golden one.
std::string compare_with_golden(fs::path const& golden_dir, std::string const& name,
                                runtime::RgbFrame const& picture, bool update) {
    test::TemporaryFolder folder("made");
    auto const made = folder / (name + ".png");
    std::string error;
    if (!runtime::headless::write_png(made.string(), picture, error)) {
        return error;
    }
    auto const golden = golden_dir / (name + ".png");
    auto const actual = golden_dir / (name + ".actual.png");
    if (update) {
        fs::copy_file(made, golden, fs::copy_options::overwrite_existing);
        fs::remove(actual);
        return "";
    }
    if (fs::exists(golden) && read_file(made) == read_file(golden)) {
        // A picture left by an earlier mismatch is stale now; a source tree
        // that cannot be written to is no failure while nothing differs.
        std::error_code ignored;
        fs::remove(actual, ignored);
        return "";
    }
    fs::copy_file(made, actual, fs::copy_options::overwrite_existing);
    auto const what =
        fs::exists(golden) ? difference(golden, picture) : "there is no golden picture";
    return name + ": " + what + "; the picture made now is " + actual.string();
}

TEST(GoldenPictures, every_screen_is_the_golden_picture_byte_for_byte) {
    for (auto const& screen : Screens) {
        SCOPED_TRACE(screen.name);
        auto const run = test::run_keys(screen.keys, screen.seed);
        ASSERT_EQ(run.status, 0) << "the script ends where the program waits for a key";
        ASSERT_EQ(run.picture.width, 640);
        ASSERT_EQ(run.picture.height, 430);
        EXPECT_EQ(compare_with_golden(GoldenDir, screen.name, run.picture, updating()), "")
            << "LOCUS_UPDATE_GOLDEN=1 makes the pictures made now the golden ones";
    }
}

// A picture one pixel off the golden one fails, says how many pixels differ
// and leaves itself beside the golden one; once it matches again, the stale
// picture is removed.
TEST(GoldenPictures, a_mismatch_is_counted_and_left_beside_the_golden_picture) {
    test::TemporaryFolder golden_dir;
    fs::copy_file(GoldenDir / "menu.png", golden_dir / "menu.png");
    auto picture = read_png(golden_dir / "menu.png");
    ASSERT_TRUE(picture.has_value());
    auto const golden = *picture;
    picture->pixels[640 * 429 + 639] ^= 0x010000;

    auto const report = compare_with_golden(golden_dir.path(), "menu", *picture, false);
    EXPECT_NE(report.find("menu: 1 of 275200 pixels differ"), std::string::npos) << report;
    auto const left = read_png(golden_dir / "menu.actual.png");
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->pixels, picture->pixels);

    EXPECT_EQ(compare_with_golden(golden_dir.path(), "menu", golden, false), "");
    EXPECT_FALSE(fs::exists(golden_dir / "menu.actual.png"));

    picture->height = 429;
    picture->pixels.resize(640 * 429);
    EXPECT_NE(compare_with_golden(golden_dir.path(), "menu", *picture, false)
                  .find("the golden picture is 640x430, the picture made now 640x429"),
              std::string::npos);
    EXPECT_NE(compare_with_golden(golden_dir.path(), "missing", golden, false)
                  .find("there is no golden picture"),
              std::string::npos);
}

}  // namespace
