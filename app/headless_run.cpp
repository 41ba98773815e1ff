#include "app/headless_run.h"

#include <cmath>
#include <fstream>

#include "headless/headless_backend.h"
#include "headless/picture_files.h"
#include "lesson/lesson.h"
#include "runtime/screen.h"

namespace app {

int run_headless(Options const& options, std::ostream& errors) {
    auto parsed = runtime::headless::parse_key_script(options.keys);
    if (!parsed.error.empty()) {
        errors << "locus: " << parsed.error << '\n';
        return 2;
    }
    std::ofstream trace_file;
    if (!options.trace_path.empty()) {
        trace_file.open(options.trace_path, std::ios::binary | std::ios::trunc);
        if (!trace_file) {
            errors << "locus: cannot write " << options.trace_path << '\n';
            return 1;
        }
    }

    runtime::headless::HeadlessBackend backend(std::move(parsed.script));
    runtime::ScreenOptions screen_options;
    screen_options.paced = false;
    screen_options.max_virtual_us = std::llround(options.max_seconds * 1e6);
    screen_options.trace = options.trace_path.empty() ? nullptr : &trace_file;
    screen_options.seed = options.seed;
    runtime::Screen screen(backend, screen_options);
    lesson::Lesson program(screen);
    auto status = screen.run([&program] { program.run(); });
    if (!backend.write_error().empty()) {
        status = 1;
    }

    std::string error;
    if (!options.shot_path.empty() && !runtime::headless::write_png(options.shot_path, screen.picture(), error)) {
        errors << "locus: " << error << '\n';
        status = 1;
    }
    if (!options.text_path.empty() &&
        !runtime::headless::write_text_file(options.text_path, screen.text_dump(), error)) {
        errors << "locus: " << error << '\n';
        status = 1;
    }
    return status;
}

}  // namespace app
