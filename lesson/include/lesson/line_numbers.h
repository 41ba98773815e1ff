#pragma once

// How the fatal error report numbers the lesson's lines, so that each number
// names one place ("[%u行]" in the report, "line" in the trace's fault event).
//
// Every source file of the lesson has a fixed number k, its place in
// LessonSourceFiles counting from 1, and line n of file k is reported as
// k * 1000 + n: "[3022行]" is line 22 of menu.cpp. A line outside the lesson's
// files (a test's own program) keeps its plain number, below 1000. A new
// file goes at the end of the table, so the numbers of the others stay; no
// file reaches 1000 lines (tests/lesson/line_numbers_tests.cpp checks the table
// against the folder).

#include <array>
#include <optional>
#include <string_view>

namespace lesson {

constexpr unsigned LinesPerFile = 1000;

constexpr std::array<std::string_view, 20> LessonSourceFiles = {
    "lesson.cpp",
    "start_up.cpp",
    "menu.cpp",
    "end_prompt.cpp",
    "pause_handler.cpp",
    "two_point.cpp",
    "two_point_figure.cpp",
    "two_point_construction.cpp",
    "two_point_demonstration.cpp",
    "two_line.cpp",
    "two_line_figure.cpp",
    "two_line_construction.cpp",
    "two_line_demonstration.cpp",
    "lesson.h",
    "program_state.h",
    "program_constants.h",
    "program_identity.h",
    "counted_loop.h",
    "line_numbers.h",
    "line_numbers.cpp",
};

// The reported number of a line of a source file, the file named by its
// path in any form (only its last part counts, after '/' or '\').
unsigned reported_line(char const* file_name, unsigned line);

struct SourceLine {
    std::string_view file;
    unsigned line = 0;
};

// The file and line that a reported number names; none for a number that no
// lesson line is reported as.
std::optional<SourceLine> source_line(unsigned reported);

}  // namespace lesson
