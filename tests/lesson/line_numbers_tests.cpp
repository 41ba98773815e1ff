// The fatal error report's line numbers: each names one place in the
// lesson's sources, and a number maps back to its file and line.

#include "lesson/line_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// The data folder lies two levels below the source root. A trailing slash in the macro would use
// up one of the two parent_path steps.
fs::path const SourceRoot = fs::path(LOCUS_TEST_DATA_DIR).parent_path().parent_path();

// The lesson's source files: lesson/*.cpp and its headers.
std::vector<fs::path> lesson_files() {
    std::vector<fs::path> files;
    // directory_iterator does not descend into subfolders, so the headers' folder is named as
    // well. A missing folder throws.
    for (auto const& folder : {SourceRoot / "lesson", SourceRoot / "lesson/include/lesson"}) {
        for (auto const& entry : fs::directory_iterator(folder)) {
            auto const extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

// Line n is at index n - 1. A file that cannot be opened gives no lines rather than an error.
std::vector<std::string> lines_of(fs::path const& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Finds a file by its bare name, the form in which source_line returns it; an unknown name gives
// an empty path.
fs::path path_of(std::string_view name) {
    for (auto const& path : lesson_files()) {
        if (path.filename() == name) {
            return path;
        }
    }
    return {};
}

TEST(LineNumbers, every_lesson_file_has_a_number_and_fewer_than_1000_lines) {
    std::set<std::string> listed(lesson::LessonSourceFiles.begin(),
                                 lesson::LessonSourceFiles.end());
    // The set drops duplicates, so a smaller size means a repeated name.
    EXPECT_EQ(listed.size(), lesson::LessonSourceFiles.size()) << "a file is listed twice";
    std::set<std::string> found;
    for (auto const& path : lesson_files()) {
        found.insert(path.filename().string());
        EXPECT_LT(lines_of(path).size(), lesson::LinesPerFile) << path;
    }
    EXPECT_EQ(found, listed) << "lesson/include/lesson/line_numbers.h lists the lesson's files";
}

TEST(LineNumbers, a_line_is_numbered_by_its_file_and_maps_back) {
    struct Case {
        char const* file;
        unsigned line;
        unsigned reported;
        char const* listed;  // the file as the table names it; none outside the lesson
    };
    // Only the last part of the path counts, after either kind of slash, and it must match whole:
    // xmenu.cpp is not menu.cpp. A file outside the table, an empty name or a null one leaves the
    // line as it is, and a number below 1000 maps back to nothing.
    Case const cases[] = {
        {"/src/lesson/lesson.cpp", 7, 1007, "lesson.cpp"},
        {"/src/lesson/menu.cpp", 22, 3022, "menu.cpp"},
        {"../lesson/menu.cpp", 22, 3022, "menu.cpp"},
        {"C:\\src\\lesson\\menu.cpp", 22, 3022, "menu.cpp"},
        {"menu.cpp", 999, 3999, "menu.cpp"},
        {"/src/lesson/two_point_construction.cpp", 22, 8022, "two_point_construction.cpp"},
        {"/src/lesson/two_line_construction.cpp", 22, 12022, "two_line_construction.cpp"},
        {"/src/lesson/include/lesson/counted_loop.h", 1, 18001, "counted_loop.h"},
        {"/src/tests/screen_tests.cpp", 22, 22, nullptr},
        {"/src/lesson/xmenu.cpp", 22, 22, nullptr},
        {"", 5, 5, nullptr},
        {nullptr, 5, 5, nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "(null)");
        EXPECT_EQ(lesson::reported_line(c.file, c.line), c.reported);
        auto const back = lesson::source_line(c.reported);
        if (c.listed != nullptr) {
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->file, c.listed);
            EXPECT_EQ(back->line, c.line);
        } else {
            EXPECT_FALSE(back.has_value());
        }
    }
    // Numbers that no lesson line is reported as.
    for (unsigned const number : {0u, 999u, 3000u, 21001u, 100000u}) {
        EXPECT_FALSE(lesson::source_line(number).has_value()) << number;
    }
}

// Two faults of the lesson itself, one in each lesson's figure: the reports
// name different numbers, and each leads back to the statement that failed.
TEST(LineNumbers, faults_in_different_files_report_numbers_that_lead_back_to_them) {
    struct Case {
        char const* what;
        // A pointer to member lets one loop run both routines from the same state, so the reports
        // can differ only by the place of the fault.
        void (lesson::Lesson::*routine)();
        char const* file;
        char const* statement;
    };
    Case const cases[] = {
        {"the two-point figure", &lesson::Lesson::DRAWAB, "two_point_figure.cpp", "rt.disc("},
        {"the two-line figure", &lesson::Lesson::DRAWLINES, "two_line_figure.cpp", "rt.box("},
    };
    std::set<std::string> reports;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const run = test::run_part("", [&](runtime::Screen&, lesson::Lesson& lesson) {
            lesson.state().BY = 200;
            lesson.state().IR1 = 16;  // no such colour
            (lesson.*c.routine)();
        });
        // These are ASSERTs because the lines after them index faults and dereference place.
        ASSERT_EQ(run.status, 1);
        auto const faults = run.events("fault");
        ASSERT_EQ(faults.size(), 1u);
        auto const number = static_cast<unsigned>(test::number_field(faults[0], "line"));
        auto const place = lesson::source_line(number);
        ASSERT_TRUE(place.has_value()) << number;
        EXPECT_EQ(place->file, c.file);
        // If the file is not found, source is empty and the size check stops the test before the
        // index below.
        auto const source = lines_of(path_of(place->file));
        ASSERT_LE(place->line, source.size());
        // Looks for the text of the call instead of a fixed line number, so the lesson can be
        // edited freely as long as the call still begins on the line that is reported.
        EXPECT_NE(source[place->line - 1].find(c.statement), std::string::npos)
            << place->file << ":" << place->line << " is \"" << source[place->line - 1] << "\"";
        // The message for the user must carry the same number as the trace event.
        EXPECT_EQ(run.error_output,
                  "続行不可能なエラーが発生しました locus [" + std::to_string(number) + "行]\n");
        // The messages differ in nothing but the number, so two entries in the set mean two
        // numbers.
        reports.insert(run.error_output);
    }
    EXPECT_EQ(reports.size(), 2u) << "the two reports name the same line";
}

}  // namespace
