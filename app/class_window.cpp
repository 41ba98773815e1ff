#include "app/class_window.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "app/class_run.h"
#include "app/output_files.h"
#include "classroom/class_code.h"
#include "classroom/class_inbox.h"
#include "classroom/class_log.h"
#include "classroom/class_server.h"
#include "trace_file.h"

#ifndef _WIN32
#include "x11/stop_signals.h"
#endif

namespace app {
namespace {

// The inbox as the view's feed, writing each event it hands on to the class
// log, with the seconds since the class began.
class LoggedInbox final : public classroom::ClassFeed {
public:
    LoggedInbox(classroom::ClassInbox& inbox, std::ostream* log)
        : m_inbox(inbox), m_log(log), m_start(std::chrono::steady_clock::now()) {}

    classroom::InboxTake take() override {
        auto taken = m_inbox.take();
        if (m_log != nullptr && !taken.events.empty()) {
            auto const class_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - m_start)
                                      .count();
            for (auto const& event : taken.events) {
                m_line = classroom::class_log_line(event, class_us);
                m_line += '\n';
                // One write a line, flushed: the log's file takes it whole.
                m_log->write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
                m_log->flush();
            }
        }
        return taken;
    }

private:
    classroom::ClassInbox& m_inbox;
    std::ostream* m_log;
    std::chrono::steady_clock::time_point m_start;
    std::string m_line;
};

// The class view in the window: the window's waker is the inbox's while the
// view runs, and the view's last line is kept when it ends.
class ClassWindowRun final : public ProgramRun {
public:
    ClassWindowRun(runtime::Backend& backend, Options const& options, std::ostream* trace,
                   classroom::ClassViewSettings settings, classroom::ClassInbox& inbox,
                   classroom::ClassFeed& feed, std::string& summary)
        : m_backend(backend),
          m_inbox(inbox),
          m_summary(summary),
          m_run(backend, options, RunClock::Wall, trace, std::move(settings), feed) {}

    runtime::Screen& screen() override { return m_run.screen(); }

    int run() override {
        m_inbox.set_waker(m_backend.waker());
        auto const status = m_run.run();
        // Before the window goes: no post may wake it after this.
        m_inbox.set_waker({});
        m_summary = m_run.view().summary();
        return status;
    }

private:
    runtime::Backend& m_backend;
    classroom::ClassInbox& m_inbox;
    std::string& m_summary;
    ClassViewRun m_run;
};

// The class's figure when --seed does not give it: a new one at every start.
std::uint32_t new_seed() {
    std::random_device random;
    return static_cast<std::uint32_t>(random());
}

}  // namespace

int run_class_window(Options const& options, std::ostream& out, std::ostream& errors) {
    return run_class_window(options, out, errors, {});
}

int run_class_window(Options const& options, std::ostream& out, std::ostream& errors,
                     WindowWrapper const& wrap) {
    if (!refuse_headless_options(options, errors)) {
        return 2;
    }
    auto class_options = options;
    class_options.seed = options.seed ? *options.seed : new_seed();
    std::string error;
    auto const code = classroom::new_class_code(error);
    if (code.empty()) {
        errors << "locus: cannot make a class code: " << error << '\n';
        return 1;
    }

    runtime::io::TraceFile log_file;
    std::ostream log_stream(&log_file);
    auto const logged = !options.class_log_path.empty();
    if (logged && !log_file.open(options.class_log_path, [&](std::string const& reason) {
            tell_not_written(errors, options.class_log_path, reason);
        })) {
        return 1;
    }

    classroom::ClassServiceSettings service_settings;
    service_settings.address = classroom::choose_class_address(options.address);
    service_settings.port = static_cast<std::uint16_t>(options.port.value_or(8000));
    service_settings.code = code;
    classroom::ClassInbox inbox;
#ifndef _WIN32
    // The service's threads start with the stop signals blocked, so that the
    // window's watcher takes them and the class ends as a close ends it.
    runtime::sdl2::StopSignalsBlocked const blocked;
#endif
    auto const service = classroom::start_class_service(service_settings, inbox, error);
    if (!service) {
        errors << "locus: cannot serve the class: " << error << '\n';
        if (logged) {
            log_file.close();
        }
        return 1;
    }
    auto const link = "http://" + service_settings.address + ":" +
                      std::to_string(service_settings.port) + "/?class=" + code +
                      "&seed=" + std::to_string(*class_options.seed);
    out << link << '\n' << std::flush;

    classroom::ClassViewSettings view_settings;
    view_settings.seed = *class_options.seed;
    view_settings.address = link;
    LoggedInbox feed(inbox, logged ? &log_stream : nullptr);
    std::string summary = classroom::ClassView::summary_of(nullptr);
    auto status = run_window(
        class_options, errors, wrap, [&](runtime::Backend& backend, std::ostream* trace) {
            return std::make_unique<ClassWindowRun>(backend, class_options, trace, view_settings,
                                                    inbox, feed, summary);
        });
    if (logged && !log_file.close()) {
        status = 1;
    }
    out << summary << '\n' << std::flush;
    return status;
}

}  // namespace app
