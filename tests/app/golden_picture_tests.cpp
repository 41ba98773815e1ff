// Whole screens of both lessons, each made headless from a fixed seed and key
// script and written as --shot writes it, compared byte for byte with the
// picture kept in tests/golden/. And whole runs (both lessons, pauses and
// closes in the middle of waits, 31 distances, a run stopped by the time
// limit inside a wait), whose last picture, text screen and trace are
// compared byte for byte with those kept in tests/golden/runs/, so that a
// change in what the pupil sees or in the timing of any event fails. On a
// mismatch the file made now is left beside the golden one as
// NAME.actual.EXT for a person to look at. After a change that is meant to
// change what the pupil sees, LOCUS_UPDATE_GOLDEN=1 makes the tests write the
// new files over the golden ones instead (see tests/golden/README.md).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "harness.h"
#include "picture_files.h"
#include "png_reader.h"

namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::read_png;

fs::path const GoldenDir = fs::path(LOCUS_TEST_DATA_DIR).parent_path() / "golden";
fs::path const GoldenRunsDir = GoldenDir / "runs";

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

// Whole runs, ended by the script, the program, a close or the time limit.
// Each keeps its last picture, its text screen and its trace.
struct GoldenRun {
    std::string name;
    std::uint32_t seed;
    std::string keys;
    double max_seconds;
    int status;
};

// Distances typed one after the other, each followed by the key that ends
// its pause: the digits first, first + 1, ... up to first + spread - 1, over
// and over.
std::string distances(int count, int first, int spread) {
    std::string keys;
    for (int i = 0; i < count; ++i) {
        keys += std::to_string(first + i % spread) + "{Enter} ";
    }
    return keys;
}

std::vector<GoldenRun> golden_runs() {
    return {
        // Both lessons from the menu to the end: distances, the
        // demonstrations, back to the menu with 9 and the end with 1.
        {"both-lessons", 1,
         "1 5{Enter} 7.5{Enter} 9{Enter} 0{Enter}{wait 200}9 "
         "2 3{Enter} 11{Enter} 0{Enter}{wait 400}1",
         3600, 0},
        // F1 in the demonstrations' waits, answered by a key each time.
        {"two-point-pauses", 1,
         "1 0{Enter}{wait 3}{F1}{wait 1}a{wait 4.5}{F1}{wait 0.5}{Space}{wait 200}", 3600, 0},
        {"two-line-pauses", 5,
         "2 4{Enter} 0{Enter}{wait 5}{F1}{wait 2}x{wait 3}{F1}{Enter}{wait 400}", 3600, 0},
        // The window closed in the middle of a demonstration's wait, during
        // a construction, and while paused.
        {"two-point-close-in-wait", 1, "1 0{Enter}{wait 3.5}{close}", 3600, 0},
        {"two-line-close-in-wait", 1, "2 0{Enter}{wait 5.5}{close}", 3600, 0},
        {"two-line-close-in-construction", 1, "2 5{Enter}{wait 0.3}{close}", 3600, 0},
        {"two-point-close-in-pause", 1, "1 0{Enter}{wait 3}{F1}{wait 1}{close}", 3600, 0},
        // 31 distances: one more than the point arrays were made for.
        {"two-point-31-distances", 1, "1" + distances(31, 5, 5) + "0{Enter}{wait 200}", 3600, 0},
        {"two-line-31-distances", 1, "2" + distances(31, 1, 9) + "0{Enter}{wait 400}", 3600, 0},
        // The time limit inside a demonstration's wait: status 3.
        {"two-point-max-seconds-in-wait", 1, "1 0{Enter}", 4.25, 3},
        {"two-line-max-seconds-in-wait", 1, "2 0{Enter}", 6.1, 3},
    };
}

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

// Where two texts first differ, in words.
std::string text_difference(std::string const& golden, std::string const& actual) {
    std::istringstream expected_lines(golden);
    std::istringstream actual_lines(actual);
    std::string expected_line;
    std::string actual_line;
    for (int line = 1;; ++line) {
        auto const has_expected = static_cast<bool>(std::getline(expected_lines, expected_line));
        auto const has_actual = static_cast<bool>(std::getline(actual_lines, actual_line));
        if (!has_expected && !has_actual) {
            return "the lines are the same, only their ends differ";
        }
        if (!has_expected || !has_actual || expected_line != actual_line) {
            return "line " + std::to_string(line) + " differs: golden \"" +
                   (has_expected ? expected_line : "(none)") + "\", made now \"" +
                   (has_actual ? actual_line : "(none)") + "\"";
        }
    }
}

// Compares the bytes made now with the golden file NAME.EXT in `golden_dir`:
// an empty answer when they are the same, else what differs (as `describe`
// tells from the golden file's path), with the bytes left as NAME.actual.EXT
// beside the golden file. When updating, the bytes become the golden file.
std::string compare_bytes_with_golden(
    fs::path const& golden_dir, std::string const& name, std::string const& extension,
    std::string const& made, bool update,
    std::function<std::string(fs::path const& golden)> const& describe) {
    auto const golden = golden_dir / (name + extension);
    auto const actual = golden_dir / (name + ".actual" + extension);
    auto const write = [&made](fs::path const& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << made;
        return static_cast<bool>(out.flush());
    };
    if (update) {
        fs::create_directories(golden_dir);
        std::error_code ignored;
        fs::remove(actual, ignored);
        return write(golden) ? "" : "cannot write " + golden.string();
    }
    if (fs::exists(golden) && read_file(golden) == made) {
        // A file left by an earlier mismatch is stale now; a source tree
        // that cannot be written to is no failure while nothing differs.
        std::error_code ignored;
        fs::remove(actual, ignored);
        return "";
    }
    write(actual);
    auto const what = fs::exists(golden) ? describe(golden) : "there is no golden file";
    return name + extension + ": " + what + "; the file made now is " + actual.string();
}

// Writes the picture as --shot does and compares the file with NAME.png in
// `golden_dir`, as compare_bytes_with_golden does, saying how many pixels
// differ.
std::string compare_with_golden(fs::path const& golden_dir, std::string const& name,
                                runtime::RgbFrame const& picture, bool update) {
    test::TemporaryFolder folder("made");
    auto const made = folder / (name + ".png");
    std::string error;
    if (!runtime::io::write_png(made.string(), picture, error)) {
        return error;
    }
    return compare_bytes_with_golden(
        golden_dir, name, ".png", read_file(made), update,
        [&](fs::path const& golden) { return difference(golden, picture); });
}

std::string compare_text_with_golden(fs::path const& golden_dir, std::string const& name,
                                     std::string const& extension, std::string const& made,
                                     bool update) {
    return compare_bytes_with_golden(
        golden_dir, name, extension, made, update,
        [&](fs::path const& golden) { return text_difference(read_file(golden), made); });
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

// Every run, with its counted waits in closed form and stepped pass by pass,
// gives the golden files byte for byte.
TEST(GoldenPictures, every_run_gives_the_golden_picture_text_screen_and_trace) {
    for (auto const& golden : golden_runs()) {
        for (bool const stepped : {false, true}) {
            SCOPED_TRACE(golden.name + (stepped ? ", waits stepped" : ", waits in closed form"));
            test::RunSettings settings;
            settings.keys = golden.keys;
            settings.seed = golden.seed;
            settings.max_seconds = golden.max_seconds;
            settings.step_waits = stepped;
            auto const run = test::run_program(settings);
            EXPECT_EQ(run.status, golden.status);
            std::string trace;
            for (auto const& line : run.trace) {
                trace += line + "\n";
            }
            // The stepped run compares with what the closed-form one wrote.
            auto const update = updating() && !stepped;
            EXPECT_EQ(compare_with_golden(GoldenRunsDir, golden.name, run.picture, update), "");
            EXPECT_EQ(
                compare_text_with_golden(GoldenRunsDir, golden.name, ".txt", run.text, update), "");
            EXPECT_EQ(compare_text_with_golden(GoldenRunsDir, golden.name, ".jsonl", trace, update),
                      "");
        }
    }
}

// A trace one event off the golden one fails and says which line differs.
TEST(GoldenPictures, a_text_mismatch_names_its_first_differing_line) {
    test::TemporaryFolder golden_dir;
    std::string const golden = "{\"t\":0.1,\"event\":\"key\"}\n{\"t\":0.2,\"event\":\"end\"}\n";
    ASSERT_EQ(compare_text_with_golden(golden_dir.path(), "run", ".jsonl", golden, true), "");
    EXPECT_EQ(compare_text_with_golden(golden_dir.path(), "run", ".jsonl", golden, false), "");

    std::string const late = "{\"t\":0.1,\"event\":\"key\"}\n{\"t\":0.3,\"event\":\"end\"}\n";
    auto const report = compare_text_with_golden(golden_dir.path(), "run", ".jsonl", late, false);
    EXPECT_NE(report.find("line 2 differs: golden \"{\"t\":0.2"), std::string::npos) << report;
    EXPECT_EQ(read_file(golden_dir / "run.actual.jsonl"), late);
    EXPECT_NE(compare_text_with_golden(golden_dir.path(), "run", ".jsonl", golden + "x\n", false)
                  .find("line 3 differs: golden \"(none)\", made now \"x\""),
              std::string::npos);
    EXPECT_EQ(compare_text_with_golden(golden_dir.path(), "run", ".jsonl", golden, false), "");
    EXPECT_FALSE(fs::exists(golden_dir / "run.actual.jsonl"));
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
    EXPECT_NE(report.find("menu.png: 1 of 275200 pixels differ"), std::string::npos) << report;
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
                  .find("there is no golden file"),
              std::string::npos);
}

}  // namespace
