#include "app/headless_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <variant>
#include <vector>

#include "headless/gif_recording.h"
#include "headless/headless_backend.h"
#include "headless/picture_files.h"
#include "headless/whole_file.h"
#include "lesson/lesson.h"
#include "runtime/screen.h"

namespace app {
namespace {

std::string reason_of(int error_number) {
    return error_number != 0 ? std::strerror(error_number) : "write error";
}

bool is_regular_file(std::string const& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The trace file. The trace flushes every line, so a write that fails (a
// full disk) fails in the middle of the run; this buffer keeps the reason of
// the first failure for the report at the end.
class TraceFileBuffer final : public std::filebuf {
public:
    int first_error() const { return m_first_error; }

protected:
    int sync() override {
        errno = 0;
        return noted(std::filebuf::sync() != 0) ? -1 : 0;
    }
    int_type overflow(int_type c) override {
        errno = 0;
        auto const result = std::filebuf::overflow(c);
        noted(traits_type::eq_int_type(result, traits_type::eof()));
        return result;
    }

private:
    bool noted(bool failed) {
        if (failed && m_first_error == 0) {
            m_first_error = errno != 0 ? errno : EIO;
        }
        return failed;
    }
    int m_first_error = 0;
};

}  // namespace

// Every file a run leaves behind is complete. A picture, text screen or trace
// that cannot be written whole is reported and removed (unless the path names
// something other than a regular file, such as a device), and the status is
// 1; the other files are still written. A trace that cannot be opened stops
// the run before it starts.
int run_headless(Options const& options, std::ostream& errors) {
    auto parsed = runtime::headless::parse_key_script(options.keys);
    if (!parsed.error.empty()) {
        errors << "locus: " << parsed.error << '\n';
        return 2;
    }
    if (options.record_path.empty() &&
        std::any_of(parsed.script.items.begin(), parsed.script.items.end(),
                    [](runtime::headless::ScriptItem const& item) {
                        return std::holds_alternative<runtime::headless::ScriptRecord>(item);
                    })) {
        errors << "locus: {record on} and {record off} need --record FILE.gif\n";
        return 2;
    }
    TraceFileBuffer trace_buffer;
    std::ostream trace_file(&trace_buffer);
    if (!options.trace_path.empty()) {
        errno = 0;
        if (trace_buffer.open(options.trace_path,
                              std::ios::out | std::ios::binary | std::ios::trunc) == nullptr) {
            errors << "locus: cannot write " << options.trace_path << ": " << reason_of(errno)
                   << '\n';
            return 1;
        }
    }

    runtime::headless::HeadlessBackend backend(std::move(parsed.script));
    runtime::headless::GifRecording recording(options.record_scale);
    if (!options.record_path.empty()) {
        backend.record(recording);
    }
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
    if (trace_buffer.is_open()) {
        trace_file.flush();
        errno = 0;
        auto const closed = trace_buffer.close() != nullptr;
        auto const reason = trace_buffer.first_error() != 0 ? trace_buffer.first_error() : errno;
        if (!trace_file || !closed) {
            errors << "locus: cannot write " << options.trace_path << ": " << reason_of(reason)
                   << '\n';
            if (is_regular_file(options.trace_path)) {
                std::remove(options.trace_path.c_str());
            }
            status = 1;
        }
    }

    std::string error;
    if (!options.shot_path.empty() &&
        !runtime::headless::write_png(options.shot_path, screen.picture(), error)) {
        errors << "locus: " << error << '\n';
        status = 1;
    }
    if (!options.text_path.empty() &&
        !runtime::headless::write_text_file(options.text_path, screen.text_dump(), error)) {
        errors << "locus: " << error << '\n';
        status = 1;
    }
    if (!options.record_path.empty()) {
        std::vector<std::byte> gif;
        std::string reason;
        if (!recording.finish(screen.picture(), screen.now_us(), gif, reason) ||
            !runtime::headless::write_whole_file(options.record_path, gif, reason)) {
            errors << "locus: cannot write " << options.record_path << ": " << reason << '\n';
            status = 1;
        }
    }
    return status;
}

}  // namespace app
