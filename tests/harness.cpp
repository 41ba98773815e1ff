/*
 * Runs the lesson in-process and turns what the run left behind into one RunResult. The shorter
 * runners fill a RunSettings and hand it to run_program, which parses the keys, builds a backend,
 * a screen and a lesson, runs them, and copies the results out while all of them are still alive.
 * The trace helpers find events and fields by plain text search, so they rely on JSON written
 * without spaces around the colons.
 */
#include "harness.h"

#include <sstream>
#include <stdexcept>

#include "headless_backend.h"
#include "runtime/palette.h"

namespace test {

// Reads lines up to the wanted one, counting from 0. As the text ends with a line end, a row past
// the last one gives an empty string: getline clears `line` before it fails.
std::string RunResult::row(int row) const {
    std::istringstream lines(text);
    std::string line;
    for (int i = 0; i <= row && std::getline(lines, line); ++i) {
    }
    return line;
}

// Searches the 16 palette entries for the pixel's exact RGB value; -1 means that none of them
// matches.
int RunResult::color_at(int x, int y) const {
    auto const rgb = picture.at(x, y);
    for (int color = 0; color < 16; ++color) {
        if (runtime::Palette[static_cast<std::size_t>(color)] == rgb) {
            return color;
        }
    }
    return -1;
}

std::vector<std::string> RunResult::events(std::string const& event) const {
    return test::events(trace, event);
}

RunResult run_program(RunSettings const& settings) {
    auto parsed = runtime::headless::parse_key_script(settings.keys);
    if (!parsed.error.empty()) {
        throw std::invalid_argument(parsed.error);
    }
    std::ostringstream errors;
    runtime::headless::HeadlessBackend headless(std::move(parsed.script), errors);
    runtime::Backend& backend =
        settings.backend != nullptr ? *settings.backend : static_cast<runtime::Backend&>(headless);
    std::ostringstream trace;
    auto options = unpaced();
    options.max_virtual_us = static_cast<std::int64_t>(settings.max_seconds * 1e6);
    // The options keep a pointer to this stream, so it is declared before the screen and destroyed
    // after it.
    options.trace = &trace;
    options.seed = settings.seed;
    options.time_of_day = [] { return std::string("12:34:56"); };
    options.batch_quiet_polls = !settings.step_waits;
    runtime::Screen screen(backend, options);
    lesson::Lesson program(screen);

    RunResult result;
    result.status = screen.run([&] {
        if (settings.program) {
            settings.program(screen, program);
        } else {
            program.run();
        }
    });
    if (settings.inspect) {
        settings.inspect(screen, program);
    }
    result.error_output = errors.str();
    result.picture = screen.picture();
    result.text = screen.text_dump();
    result.beeps = headless.beeps();
    result.end_us = screen.now_us();
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        result.trace.push_back(line);
    }
    return result;
}

runtime::ScreenOptions unpaced() {
    runtime::ScreenOptions options;
    options.paced = false;
    return options;
}

RunResult run_keys(std::string keys, std::uint32_t seed) {
    RunSettings settings;
    settings.keys = std::move(keys);
    settings.seed = seed;
    return run_program(settings);
}

RunResult run_part(std::string keys,
                   std::function<void(runtime::Screen&, lesson::Lesson&)> program) {
    RunSettings settings;
    settings.keys = std::move(keys);
    settings.program = std::move(program);
    return run_program(settings);
}

double number_field(std::string const& line, std::string const& name) {
    auto const key = "\"" + name + "\":";
    auto const at = line.find(key);
    if (at == std::string::npos) {
        throw std::invalid_argument("no field " + name + " in " + line);
    }
    // stod stops at the first character that cannot belong to the number, so the comma or brace
    // after it needs no trimming.
    return std::stod(line.substr(at + key.size()));
}

std::string text_field(std::string const& line, std::string const& name) {
    auto const key = "\"" + name + "\":\"";
    auto const at = line.find(key);
    if (at == std::string::npos) {
        throw std::invalid_argument("no field " + name + " in " + line);
    }
    auto const start = at + key.size();
    // In {"key":"Space"} the key is found at 1, the value starts at 8 and its closing quote is at
    // 13, so 5 characters are taken.
    return line.substr(start, line.find('"', start) - start);
}

double event_time(std::string const& line) { return number_field(line, "t"); }

std::vector<std::string> events(std::vector<std::string> const& trace, std::string const& event) {
    std::vector<std::string> found;
    auto const key = "\"event\":\"" + event + "\"";
    for (auto const& line : trace) {
        if (line.find(key) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

std::vector<std::string> stages(RunResult const& run) {
    std::vector<std::string> found;
    for (auto const& line : run.events("stage")) {
        found.push_back(text_field(line, "stage"));
    }
    return found;
}

}  // namespace test
