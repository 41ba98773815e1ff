#include "app/window_run.h"

#include <ostream>
#include <string>

#include "app/trace_file.h"
#include "lesson/lesson.h"
#include "runtime/screen.h"
#ifdef _WIN32
#include "app/win32_console.h"
#include "win32/win32_backend.h"
#else
#include "sdl2/sdl_backend.h"
#endif

#ifdef LOCUS_TEST_HOOKS
#include <cstdlib>

#include "runtime/fault.h"
#include "runtime/forwarding_backend.h"
#include "runtime/utf8.h"
#endif

namespace app {
namespace {

#ifdef _WIN32
namespace window_platform = runtime::win32;
#else
namespace window_platform = runtime::sdl2;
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

    runtime::ScreenOptions screen_options;
    screen_options.paced = true;
    screen_options.speed = options.speed;
    screen_options.trace = options.trace_path.empty() ? nullptr : &trace_stream;
    screen_options.seed = options.seed;
    runtime::Screen screen(*backend, screen_options);
    lesson::Lesson program(screen);
    auto status = screen.run([&program] { program.run(); });
    if (!options.trace_path.empty() && !trace_file.close()) {
        status = 1;
    }
    return status;
}

}  // namespace app
