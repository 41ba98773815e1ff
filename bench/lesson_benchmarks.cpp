// Whole lesson passes, headless: the program from start-up, a lesson with five
// distances and its demonstration, and "1" at the end prompt. Headless runs
// never sleep, so the wall time is what the runtime and the lesson cost, and
// virtual_per_wall says how much faster than real time that is.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "headless_backend.h"
#include "key_script.h"
#include "lesson/lesson.h"
#include "runtime/screen.h"

namespace {

constexpr std::uint32_t Seed = 1;
constexpr int Distances = 5;
constexpr double MaxVirtualSeconds = 3600;

struct PassResult {
    int status = -1;
    std::int64_t virtual_us = 0;
    std::int64_t frames_presented = 0;
    std::string trace;
};

// Runs the lesson's own code in a headless screen fed the given keys: the
// whole program unless told to run something else of the lesson.
PassResult run_pass(std::string const& keys, bool keep_trace,
                    std::function<void(lesson::Lesson&)> const& part = {}) {
    auto parsed = runtime::headless::parse_key_script(keys);
    if (!parsed.error.empty()) {
        throw std::invalid_argument(parsed.error);
    }
    runtime::headless::HeadlessBackend backend(std::move(parsed.script), std::cerr);
    std::ostringstream trace;
    runtime::ScreenOptions options;
    options.paced = false;
    options.max_virtual_us = std::llround(MaxVirtualSeconds * 1e6);
    options.trace = keep_trace ? &trace : nullptr;
    options.seed = Seed;
    options.time_of_day = [] { return std::string("12:34:56"); };
    runtime::Screen screen(backend, options);
    lesson::Lesson program(screen);
    PassResult result;
    result.status = screen.run([&program, &part] {
        if (part) {
            part(program);
        } else {
            program.run();
        }
    });
    result.virtual_us = screen.now_us();
    result.frames_presented = backend.frames_presented();
    result.trace = trace.str();
    return result;
}

std::optional<double> number_field(std::string const& line, std::string const& name) {
    auto const key = "\"" + name + "\":";
    auto const at = line.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return std::stod(line.substr(at + key.size()));
}

std::string line_with(std::string const& trace, std::string const& needle) {
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(needle) != std::string::npos) {
            return line;
        }
    }
    return {};
}

std::size_t count_of(std::string const& trace, std::string const& needle) {
    std::size_t count = 0;
    for (auto at = trace.find(needle); at != std::string::npos; at = trace.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// The two-point lesson accepts distances from just above HANMIN * 15 / 400
// to CM, which depend on the random figure: a first run up to the prompt
// reads them from the trace, and the five distances are spread over that
// range, the lowest kept a little above the limit.
struct DistanceRange {
    double lower_cm = 0;
    double upper_cm = 0;
};

DistanceRange two_point_range() {
    auto const probe = run_pass("1", true);
    auto const figure = line_with(probe.trace, "\"stage\":\"two-point\"");
    auto const half_distance = number_field(figure, "HANMIN");
    auto const upper_cm = number_field(figure, "CM");
    if (!half_distance || !upper_cm) {
        throw std::runtime_error("the two-point figure is not in the trace");
    }
    return {std::ceil((*half_distance * 15 / 400 + 0.1) * 10 + 0.5) / 10, *upper_cm};
}

std::string two_point_keys() {
    auto const [lower_cm, upper_cm] = two_point_range();
    std::string keys = "1";
    for (int k = 0; k < Distances; ++k) {
        auto const distance = std::max(
            lower_cm,
            std::floor((lower_cm + (upper_cm - lower_cm) * k / (Distances - 1)) * 10) / 10);
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.1f", distance);
        keys += std::string(text.data()) + "{Enter}{Space}";
    }
    return keys + "0{Enter}1";
}

// The two-line lesson accepts 1 to 13 whatever the figure.
std::string two_line_keys() {
    return "2"
           "1{Enter}{Space}4{Enter}{Space}7{Enter}{Space}10{Enter}{Space}13{Enter}{Space}"
           "0{Enter}1";
}

void run_lesson_pass(benchmark::State& state, std::string const& keys) {
    // One checked run first: the script must store five points and end at
    // the end prompt, or the figures below would be for some other run.
    auto const checked = run_pass(keys, true);
    if (checked.status != 0 || count_of(checked.trace, "\"event\":\"point\"") < Distances ||
        count_of(checked.trace, "\"reason\":\"program\"") != 1) {
        state.SkipWithError("the key script did not run the whole pass");
        return;
    }
    std::int64_t virtual_us = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        auto const result = run_pass(keys, false);
        virtual_us += result.virtual_us;
        frames += result.frames_presented;
    }
    auto const passes = static_cast<double>(state.iterations());
    state.counters["virtual_s"] = static_cast<double>(virtual_us) / 1e6 / passes;
    state.counters["frames"] = static_cast<double>(frames) / passes;
    state.counters["virtual_per_wall"] =
        benchmark::Counter(static_cast<double>(virtual_us) / 1e6, benchmark::Counter::kIsRate);
}

void BM_two_point_pass(benchmark::State& state) { run_lesson_pass(state, two_point_keys()); }
BENCHMARK(BM_two_point_pass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_two_line_pass(benchmark::State& state) { run_lesson_pass(state, two_line_keys()); }
BENCHMARK(BM_two_line_pass)->Unit(benchmark::kMillisecond)->UseRealTime();

// One answered construction with N points stored before it: the lesson is
// set up, N points are stored as its passes would have stored them (each the
// point that the same distance finds), and one distance is answered, which
// ends in a redraw of every stored point. A lesson of N passes costs the sum
// of these, about N squared: the figure at 100, 1,000 and 10,000 points shows
// a change that makes one pass or one stored point dearer.
struct StoredPointsPass {
    std::string lesson_key;
    std::string distance;
    std::function<void(lesson::Lesson&)> set_up;
    std::function<void(lesson::Lesson&)> construction;
    // Stores N points, from the trace of the same distance answered once.
    std::function<void(lesson::ProgramState&, int, std::string const&)> store;
};

void store_two_point(lesson::ProgramState& state, int count, std::string const& point) {
    auto const half_chord = number_field(point, "value").value_or(0);
    for (int k = 1; k <= count; ++k) {
        state.TEN.set(k, static_cast<float>(half_chord));
    }
    state.II = static_cast<float>(count);
}

void store_two_line(lesson::ProgramState& state, int count, std::string const& point) {
    auto const x_px = number_field(point, "x").value_or(0);
    auto const y_px = number_field(point, "y").value_or(0);
    for (int k = 1; k <= count; ++k) {
        state.TEN.set(k, static_cast<float>(x_px));
        state.TEM.set(k, static_cast<float>(y_px));
    }
    state.II = static_cast<float>(count);
}

StoredPointsPass two_point_stored_pass() {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f", two_point_range().lower_cm);
    return {"1", text.data(), [](lesson::Lesson& program) { program.two_point_set_up(); },
            [](lesson::Lesson& program) { program.two_point_construction(); }, store_two_point};
}

StoredPointsPass two_line_stored_pass() {
    return {"2", "7", [](lesson::Lesson& program) { program.two_line_set_up(); },
            [](lesson::Lesson& program) { program.two_line_construction(); }, store_two_line};
}

void run_stored_points_pass(benchmark::State& state, StoredPointsPass const& pass) {
    auto const stored = static_cast<int>(state.range(0));
    auto const answered = pass.distance + "{Enter}{Space}";
    auto const probe = run_pass(pass.lesson_key + answered, true);
    auto const point = line_with(probe.trace, "\"event\":\"point\"");
    if (point.empty()) {
        state.SkipWithError("the distance found no point");
        return;
    }
    auto const part = [&](lesson::Lesson& program) {
        program.start_up();
        pass.set_up(program);
        pass.store(program.state(), stored, point);
        pass.construction(program);
    };
    // The checked run: one point more than were stored, and the
    // construction left at its 0.
    auto const checked = run_pass(answered + "0{Enter}", true, part);
    if (checked.status != 0 || count_of(checked.trace, "\"event\":\"point\"") != 1) {
        state.SkipWithError("the pass did not answer one distance");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(run_pass(answered + "0{Enter}", false, part).status);
    }
    state.counters["stored_points"] = stored;
}

void BM_two_point_pass_with_stored_points(benchmark::State& state) {
    run_stored_points_pass(state, two_point_stored_pass());
}
BENCHMARK(BM_two_point_pass_with_stored_points)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_two_line_pass_with_stored_points(benchmark::State& state) {
    run_stored_points_pass(state, two_line_stored_pass());
}
BENCHMARK(BM_two_line_pass_with_stored_points)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
