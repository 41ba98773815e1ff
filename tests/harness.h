#pragma once

// Runs the lesson program headless in-process, the way the runner does, and
// keeps what a test wants to look at: the picture, the text screen, the trace,
// the beeps and the exit status. Also the helpers that many test files share:
// reading trace lines, and (from test_files.h) a folder of a test's own for
// the files it writes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "runtime/rgb_frame.h"
#include "runtime/screen.h"
#include "test_files.h"

namespace test {

struct RunResult {
    int status = -1;
    runtime::RgbFrame picture;
    std::string text;                // 26 lines, each ended by "\n"
    std::vector<std::string> trace;  // one JSON object per line
    int beeps = 0;                   // with a backend of the test's own, that backend counts them
    std::int64_t end_us = 0;         // virtual time when the run stopped
    std::string error_output;        // what the fatal error report wrote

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
    // A backend of the test's own that types the keys, instead of the
    // headless backend typing the key script; it must outlive the run.
    runtime::Backend* backend = nullptr;
    // Runs once the program has stopped, to look at what the lesson holds.
    std::function<void(runtime::Screen&, lesson::Lesson&)> inspect;
    // Counted waits step poll by poll instead of running their quiet polls
    // at once, to compare the two.
    bool step_waits = false;
};

RunResult run_program(RunSettings const& settings);

// Screen options for a test that builds its own screen: no pacing, so the
// wall clock never matters.
runtime::ScreenOptions unpaced();

// The whole program from start-up, typing the keys.
RunResult run_keys(std::string keys, std::uint32_t seed = 1);
// A part of the program, typing the keys.
RunResult run_part(std::string keys,
                   std::function<void(runtime::Screen&, lesson::Lesson&)> program);

// A number field of a JSON trace line, e.g. number_field(line, "AX").
double number_field(std::string const& line, std::string const& name);
std::string text_field(std::string const& line, std::string const& name);
// The virtual time of a trace line, in seconds.
double event_time(std::string const& line);
// The trace lines whose "event" is the given one.
std::vector<std::string> events(std::vector<std::string> const& trace, std::string const& event);
// The names of the stages a run went through, in order.
std::vector<std::string> stages(RunResult const& run);

}  // namespace test
