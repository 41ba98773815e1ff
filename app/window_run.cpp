#include "app/window_run.h"

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "app/trace_file.h"
#include "lesson/lesson.h"
#include "runtime/forwarding_backend.h"
#include "runtime/screen.h"
#ifdef _WIN32
#include "app/win32_console.h"
#include "win32_backend.h"
#else
#include "sdl_backend.h"
#include "x11/stop_signals.h"
#include "x11/x11_errors.h"
#endif

#ifdef LOCUS_TEST_HOOKS
#include "runtime/fault.h"
#include "runtime/utf8.h"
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

#ifdef LOCUS_TEST_HOOKS
// Test builds only: with LOCUS_TEST_FAULT_AT_KEY set to one character, typing
// that character raises a fault that nothing handles, so the fatal error
// report can be seen as a user would see it. Everything else passes through.
class FaultAtKey final : public runtime::ForwardingBackend, private runtime::Host {
public:
    FaultAtKey(runtime::Backend& inner, runtime::Key key)
        : runtime::ForwardingBackend(inner), m_key(key) {}

    void pump_events(runtime::Host& host) override {
        m_host = &host;
        ForwardingBackend::pump_events(*this);
    }

private:
    void press(runtime::Key key) override {
        if (key == m_key) {
            throw runtime::Fault("fault requested by LOCUS_TEST_FAULT_AT_KEY");
        }
        m_host->press(key);
    }
    void request_close() override { m_host->request_close(); }
    void request_stop(runtime::StopReason reason) override { m_host->request_stop(reason); }
    std::int64_t virtual_now_us() const override { return m_host->virtual_now_us(); }
    bool waiting_for_keyboard() const override { return m_host->waiting_for_keyboard(); }
    bool key_queue_empty() const override { return m_host->key_queue_empty(); }
    runtime::RgbFrame const& picture() override { return m_host->picture(); }
    std::string text_dump() const override { return m_host->text_dump(); }

    runtime::Key m_key;
    runtime::Host* m_host = nullptr;
};

std::unique_ptr<runtime::Backend> fault_hook(runtime::Backend& inner) {
    auto const* value = std::getenv("LOCUS_TEST_FAULT_AT_KEY");
    if (value == nullptr) {
        return nullptr;
    }
    auto const keys = runtime::decode_utf8(value);
    if (keys.size() != 1) {
        return nullptr;
    }
    return std::make_unique<FaultAtKey>(inner, keys.front());
}
#else
std::unique_ptr<runtime::Backend> fault_hook(runtime::Backend&) { return nullptr; }
#endif

// What a lost connection to the window system needs to end the run as a
// close would: the trace's end line at the run's virtual time, or the status
// of a run that has already ended. Kept for the connection-lost handler,
// which is a plain function called by Xlib.
struct RunEnd {
    std::thread::id program_thread;
    runtime::Screen* screen = nullptr;
    TraceFile* trace = nullptr;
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

int run_window(Options const& options, std::ostream& errors) {
    return run_window(options, errors, {});
}

int run_window(Options const& options, std::ostream& errors, WindowWrapper const& wrap) {
    if (!options.keys.empty() || !options.shot_path.empty() || !options.text_path.empty()) {
        errors << "locus: --keys, --shot and --text need --headless\n";
        return 2;
    }
    if (!options.record_path.empty()) {
        errors << "locus: --record needs --headless\n";
        return 2;
    }
    // Before any thread starts, so that every thread leaves them to the
    // watcher.
    StopSignals stop_signals;
    run_end = RunEnd{std::this_thread::get_id(), nullptr, nullptr, std::nullopt};

    // A trace that fails is reported at once and ends there; the lesson goes
    // on in the window, and the run ends with status 1.
    TraceFile trace_file;
    std::ostream trace_stream(&trace_file);
    if (!options.trace_path.empty()) {
        std::string message;
        auto report = [&errors](std::string const& failure) {
            errors << "locus: " << failure << '\n' << std::flush;
        };
        if (!trace_file.open(options.trace_path, report, message)) {
            errors << "locus: " << message << '\n';
            return 1;
        }
    }

#ifndef _WIN32
    run_end.trace = options.trace_path.empty() ? nullptr : &trace_file;
    runtime::sdl2::on_connection_lost(end_on_lost_connection);
    struct HandlerScope {
        ~HandlerScope() {
            runtime::sdl2::on_connection_lost(nullptr);
            run_end = RunEnd{};
        }
    } const handler_scope;
#endif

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
    std::string error;
    auto window = WindowBackend::open(settings, error);
    if (!window) {
        errors << "locus: cannot open a window: " << error << '\n';
        return 1;
    }
    runtime::Backend* backend = window.get();
    auto const wrapped = wrap ? wrap(*window) : nullptr;
    if (wrapped) {
        backend = wrapped.get();
    }
    auto const hook = fault_hook(*backend);
    if (hook) {
        backend = hook.get();
    }
    FatalReport fatal_report(*backend, stop_signals);
    backend = &fatal_report;

    runtime::ScreenOptions screen_options;
    screen_options.paced = true;
    screen_options.speed = options.speed;
    screen_options.trace = options.trace_path.empty() ? nullptr : &trace_stream;
    screen_options.seed = options.seed;
    runtime::Screen screen(*backend, screen_options);
    lesson::Lesson program(screen);
    run_end.screen = &screen;
    // The screen goes before the window, which may still meet a lost
    // connection as it closes.
    struct ScreenScope {
        ~ScreenScope() { run_end.screen = nullptr; }
    } const screen_scope;
    auto status = screen.run([&program] { program.run(); });
    if (!options.trace_path.empty() && !trace_file.close()) {
        status = 1;
    }
    run_end.status = status;
    stop_signals.finishing(status);
    return status;
}

}  // namespace app
