#pragma once

// Runs the lesson program headless in-process, the way the runner does, and
// keeps what a test wants to look at: the picture, the text screen, the trace,
// the beeps and the exit status.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "runtime/rgb_frame.h"
#include "runtime/screen.h"

namespace test {

struct RunResult {
    int status = -1;
    runtime::RgbFrame picture;
    std::string text;                // 26 lines, each ended by "\n"
    std::vector<std::string> trace;  // one JSON object per line
    int beeps = 0;
    std::int64_t end_us = 0;   // virtual time when the run stopped
    std::string error_output;  // what the fatal error report wrote

    // Row `row` of the text screen, without its line end.
    std::string row(int row) const;
    // The colour number of a pixel, from the palette.
    int color_at(int x, int y) const;
    // The trace lines whose "event" is the given one.
    std::vector<std::string> events(std::string const& event) const;
};

struct RunSettings {
    std::string keys;
    std::uint32_t seed = 1;
    double max_seconds = 3600;
    // Runs instead of the whole program from start-up; it gets the screen
    // and the lesson, whose variables it may set first.
    std::function<void(runtime::Screen&, lesson::Lesson&)> program;
};

RunResult run_program(RunSettings const& settings);

// The whole program from start-up, typing the keys.
RunResult run_keys(std::string keys, std::uint32_t seed = 1);
// A part of the program, typing the keys.
RunResult run_part(std::string keys,
                   std::function<void(runtime::Screen&, lesson::Lesson&)> program);

// A number field of a JSON trace line, e.g. number_field(line, "AX").
double number_field(std::string const& line, std::string const& name);
std::string text_field(std::string const& line, std::string const& name);

}  // namespace test
