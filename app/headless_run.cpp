#include "app/headless_run.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "app/lesson_run.h"
#include "app/output_files.h"
#include "gif_recording.h"
#include "headless_backend.h"
#include "input_file.h"
#include "picture_files.h"
#include "runtime/one_line.h"
#include "runtime/screen.h"
#include "trace_file.h"
#include "whole_file.h"

namespace app {

namespace {

// The most a key script's file may hold: far more than any lesson types, and
// little enough that its keys fit in memory.
constexpr std::size_t MaxKeyScriptBytes = std::size_t{64} << 20;

// The key script of --keys, or the one read from --keys-file. An error in a
// file's script names the file, the line and the column where the bad item
// starts, as compilers do: "keys.txt:3:14: unknown key script item {F2}".
runtime::headless::KeyScriptResult key_script(Options const& options) {
    if (options.keys_file.empty()) {
        return runtime::headless::parse_key_script(options.keys);
    }
    auto const name = options.keys_file == "-" ? std::string("standard input")
                                               : runtime::one_line(options.keys_file);
    std::string text;
    std::string reason;
    runtime::headless::KeyScriptResult parsed;
    if (!runtime::io::read_whole_input(options.keys_file, MaxKeyScriptBytes, text, reason)) {
        parsed.error = "cannot read " + name + ": " + reason;
        return parsed;
    }
    parsed = runtime::headless::parse_key_script(text, runtime::headless::ScriptLayout::Lines);
    if (!parsed.error.empty()) {
        parsed.error = name + ":" + runtime::headless::script_position(text, parsed.error_offset) +
                       ": " + parsed.error;
    }
    return parsed;
}

// Whether the script holds a {record on} or a {record off}.
bool has_record_item(runtime::headless::KeyScript const& script) {
    for (std::size_t i = 0; i < script.other_count(); ++i) {
        if (std::holds_alternative<runtime::headless::ScriptRecord>(script.other(i))) {
            return true;
        }
    }
    return false;
}

// Whether the key script and the outputs make a run that can start; if not,
// says why.
bool can_start(Options const& options, runtime::headless::KeyScriptResult const& parsed,
               std::ostream& errors) {
    if (!parsed.error.empty()) {
        errors << "locus: " << parsed.error << '\n';
        return false;
    }
    if (!options.record_path.empty() && !runtime::io::GifRecording::available()) {
        errors << "locus: --record: this build cannot record GIF files\n";
        return false;
    }
    if (options.record_path.empty() && has_record_item(parsed.script)) {
        errors << "locus: {record on} and {record off} need --record FILE.gif\n";
        return false;
    }
    if (auto const shared = outputs_sharing_a_file(output_files(options, parsed.script));
        !shared.empty()) {
        errors << "locus: " << shared << '\n';
        return false;
    }
    return true;
}

// Writes the last picture, the last text screen and the recording that the
// options ask for; false when one could not be written, after saying why.
bool write_outputs(Options const& options, runtime::Screen& screen,
                   runtime::io::GifRecording& recording, std::ostream& errors) {
    auto written = true;
    std::string reason;
    if (!options.shot_path.empty() &&
        !runtime::io::write_png(options.shot_path, screen.picture(), reason)) {
        tell_not_written(errors, options.shot_path, reason);
        written = false;
    }
    if (!options.text_path.empty() &&
        !runtime::io::write_text_file(options.text_path, screen.text_dump(), reason)) {
        tell_not_written(errors, options.text_path, reason);
        written = false;
    }
    if (!options.record_path.empty()) {
        std::vector<std::byte> gif;
        if (!recording.finish(screen.picture(), screen.now_us(), gif, reason) ||
            !runtime::io::write_whole_file(options.record_path, gif, reason)) {
            tell_not_written(errors, options.record_path, reason);
            written = false;
        }
    }
    return written;
}

}  // namespace

// Every file a run leaves behind is complete. Pictures and text screens are
// written whole or not at all, and one that cannot be written keeps the file
// that was there before. The trace is written as the run goes, each line
// whole; a trace that fails is reported at once, ends there and is removed at
// the end (unless the path names something other than a regular file, such
// as a device). Any of these makes the status 1, and the other files are
// still written. A run whose outputs would share a file, or whose trace
// cannot be opened, stops before it starts.
int run_headless(Options const& options, std::ostream& errors) {
    return run_headless(options, errors, [&](runtime::Backend& backend, std::ostream* trace) {
        return std::make_unique<LessonRun>(backend, options, RunClock::Virtual, trace);
    });
}

int run_headless(Options const& options, std::ostream& errors, ProgramMaker const& make) {
    auto parsed = key_script(options);
    if (!can_start(options, parsed, errors)) {
        return 2;
    }
    runtime::io::TraceFile trace_file;
    std::ostream trace_stream(&trace_file);
    auto const traced = !options.trace_path.empty();
    if (traced && !trace_file.open(options.trace_path, [&](std::string const& reason) {
            tell_not_written(errors, options.trace_path, reason);
        })) {
        return 1;
    }

    runtime::headless::HeadlessBackend backend(std::move(parsed.script), errors);
    runtime::io::GifRecording recording(options.record_scale);
    if (!options.record_path.empty()) {
        backend.record(recording);
    }
    auto const program = make(backend, traced ? &trace_stream : nullptr);
    auto status = program->run();
    if (!backend.write_error().empty()) {
        status = 1;
    }
    if (traced && !trace_file.close()) {
        status = 1;
    }
    if (!write_outputs(options, program->screen(), recording, errors)) {
        status = 1;
    }
    return status;
}

}  // namespace app
