#include "app/window_run.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "app/fault_hook.h"
#include "app/lesson_run.h"
#include "app/output_files.h"
#include "runtime/forwarding_backend.h"
#include "runtime/screen.h"
#include "trace_file.h"
#ifdef _WIN32
#include "app/win32_console.h"
#include "win32_backend.h"
#else
#include "sdl_backend.h"
#include "x11/stop_signals.h"
#include "x11/x11_errors.h"
#ifdef LOCUS_WINDOW_LIBRARIES_LOADED
#include "x11/window_libraries.h"
#endif
#endif

namespace app {
namespace {

#ifdef _WIN32
namespace window_platform = runtime::win32;
// Windows ends a window's run through its close message: there are no stop
// signals to watch and no connection to the window system to lose.
struct StopSignals {
    void finishing(int) {}
};
#else
namespace window_platform = runtime::sdl2;
using runtime::sdl2::StopSignals;
#endif

// What a lost connection to the window system needs to end the run as a
// close would: the trace's end line at the run's virtual time, or the status
// of a run that has already ended. Kept for the connection-lost handler,
// which is a plain function called by Xlib.
struct RunEnd {
    std::thread::id program_thread;
    runtime::Screen* screen = nullptr;
    runtime::io::TraceFile* trace = nullptr;
    std::optional<int> status;
};
RunEnd run_end;

#ifndef _WIN32
[[noreturn]] void end_on_lost_connection() {
    if (std::this_thread::get_id() != run_end.program_thread) {
        // The program's thread meets the same loss at its next request and
        // ends the run there; this thread must not write beside it.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    if (!run_end.status && run_end.screen != nullptr) {
        run_end.screen->trace("end", {{"reason", "close"}});
    }
    // Each line of the trace is already in its file; one that could not be
    // written makes the run's status 1, as it would at a close.
    auto const trace_failed = run_end.trace != nullptr && run_end.trace->failed();
    // Nothing of the window may be touched any more: no destructors.
    std::_Exit(run_end.status.value_or(trace_failed ? 1 : 0));
}
#endif

// Tells the stop signals' watcher when the run has ended and only its error
// report is left.
class FatalReport final : public runtime::ForwardingBackend {
public:
    FatalReport(runtime::Backend& inner, StopSignals& signals)
        : ForwardingBackend(inner), m_signals(signals) {}
    void report_fatal(std::string_view message) override {
        run_end.status = 1;
        m_signals.finishing(1);
        ForwardingBackend::report_fatal(message);
    }

private:
    StopSignals& m_signals;
};

}  // namespace

bool refuse_headless_options(Options const& options, std::ostream& errors) {
    if (!options.keys.empty() || !options.keys_file.empty() || !options.shot_path.empty() ||
        !options.text_path.empty()) {
        errors << "locus: --keys, --keys-file, --shot and --text need --headless\n";
        return false;
    }
    if (!options.record_path.empty()) {
        errors << "locus: --record needs --headless\n";
        return false;
    }
    return true;
}

namespace {

#ifndef _WIN32
// While it lives, a lost connection to the window system ends the run as a
// close would, with the trace's status.
class LostConnectionScope {
public:
    explicit LostConnectionScope(runtime::io::TraceFile* trace) {
        run_end.trace = trace;
        runtime::sdl2::on_connection_lost(end_on_lost_connection);
    }
    ~LostConnectionScope() {
        runtime::sdl2::on_connection_lost(nullptr);
        run_end = RunEnd{};
    }
    LostConnectionScope(LostConnectionScope const&) = delete;
    LostConnectionScope& operator=(LostConnectionScope const&) = delete;
};
#endif

window_platform::WindowSettings window_settings(Options const& options, std::ostream& errors) {
    window_platform::WindowSettings settings;
    settings.caption = WindowCaption;
    settings.scale = options.scale;
    settings.fullscreen = options.fullscreen;
    settings.fit = options.fit;
    settings.mute = options.mute;
    settings.fatal_log = &errors;
    settings.notices = &errors;
#ifdef _WIN32
    // Without a console the error box is the only report; the errors stream
    // would show the same text in a box of its own at the end.
    if (errors_kept()) {
        settings.fatal_log = nullptr;
    }
#endif
    return settings;
}

// Runs the program on the backend, with the trace when there is one, and
// returns the screen's status.
int run_program(runtime::Backend& backend, runtime::io::TraceFile* trace,
                ProgramMaker const& make) {
    std::ostream trace_stream(trace);
    auto const program = make(backend, trace != nullptr ? &trace_stream : nullptr);
    run_end.screen = &program->screen();
    // The screen goes before the window, which may still meet a lost
    // connection as it closes.
    struct ScreenScope {
        ~ScreenScope() { run_end.screen = nullptr; }
    } const screen_scope;
    return program->run();
}

// Runs the program in the open window: through the tests' wrapper when there
// is one, and through the fault hook when a test build is asked for it.
int run_in_window(WindowBackend& window, runtime::io::TraceFile* trace, WindowWrapper const& wrap,
                  ProgramMaker const& make, StopSignals& stop_signals) {
    runtime::Backend* backend = &window;
    auto const wrapped = wrap ? wrap(window) : nullptr;
    if (wrapped) {
        backend = wrapped.get();
    }
    auto const hook = fault_hook(*backend);
    if (hook) {
        backend = hook.get();
    }
    FatalReport fatal_report(*backend, stop_signals);
    return run_program(fatal_report, trace, make);
}

}  // namespace

int run_window(Options const& options, std::ostream& errors) {
    return run_window(options, errors, {});
}

int run_window(Options const& options, std::ostream& errors, WindowWrapper const& wrap) {
    return run_window(options, errors, wrap, [&](runtime::Backend& backend, std::ostream* trace) {
        return std::make_unique<LessonRun>(backend, options, RunClock::Wall, trace);
    });
}

int run_window(Options const& options, std::ostream& errors, WindowWrapper const& wrap,
               ProgramMaker const& make) {
    if (!refuse_headless_options(options, errors)) {
        return 2;
    }
#ifdef LOCUS_WINDOW_LIBRARIES_LOADED
    // Only a window's run loads the window's libraries, before SDL's
    // threads start.
    if (std::string reason; !runtime::sdl2::load_window_libraries(reason)) {
        errors << "locus: cannot open a window: " << reason << '\n';
        return 1;
    }
#endif
    // Before any thread starts, so that every thread leaves them to the
    // watcher.
    StopSignals stop_signals;
    run_end = RunEnd{std::this_thread::get_id(), nullptr, nullptr, std::nullopt};

    // A trace that fails is reported at once and ends there; the lesson goes
    // on in the window, and the run ends with status 1.
    runtime::io::TraceFile trace_file;
    auto const traced = !options.trace_path.empty();
    if (traced && !trace_file.open(options.trace_path, [&](std::string const& reason) {
            tell_not_written(errors, options.trace_path, reason);
        })) {
        return 1;
    }
    auto* const trace = traced ? &trace_file : nullptr;
#ifndef _WIN32
    LostConnectionScope const lost_connection(trace);
#endif

    std::string error;
    auto window = WindowBackend::open(window_settings(options, errors), error);
    if (!window) {
        errors << "locus: cannot open a window: " << error << '\n';
        return 1;
    }
    auto status = run_in_window(*window, trace, wrap, make, stop_signals);
    if (traced && !trace_file.close()) {
        status = 1;
    }
    run_end.status = status;
    stop_signals.finishing(status);
    return status;
}

}  // namespace app
