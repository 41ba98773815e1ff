/*
 * Shows the class view on a screen and replays a class log through it without a window. The replay
 * reads and parses the whole log first, so a bad log returns 2 before run_headless opens a trace
 * or builds the run through its callback.
 */
#include "app/class_run.h"

#include <cstddef>
#include <string>
#include <utility>

#include "app/headless_run.h"
#include "classroom/class_log.h"
#include "input_file.h"
#include "runtime/one_line.h"

namespace app {
namespace {

// A class's log is bounded as a key script is: a lesson's hour of events is
// far below it, and an endless input (/dev/zero) ends there.
constexpr std::size_t MaxClassLogBytes = std::size_t{64} << 20;

}  // namespace

// m_screen is declared before m_view, so the view is handed a screen that is already built.
ClassViewRun::ClassViewRun(runtime::Backend& backend, Options const& options, RunClock clock,
                           std::ostream* trace, classroom::ClassViewSettings settings,
                           classroom::ClassFeed& feed)
    : m_screen(backend, screen_options(options, clock, trace)),
      m_view(m_screen, std::move(settings), feed) {}

int ClassViewRun::run() {
    return m_screen.run([this] { m_view.run(); });
}

int run_class_replay(Options const& options, std::ostream& errors) {
    std::string text;
    std::string reason;
    auto const& path = options.class_replay_path;
    if (!runtime::io::read_whole_input(path, MaxClassLogBytes, text, reason)) {
        errors << "locus: cannot read " << runtime::one_line(path) << ": " << reason << '\n';
        return 2;
    }
    auto log = classroom::read_class_log(text);
    if (!log.error.empty()) {
        errors << "locus: " << runtime::one_line(path) << ":" << log.error << '\n';
        return 2;
    }
    // Outlives the run that refers to it, since run_headless destroys the program before it
    // returns.
    classroom::ReplayFeed feed(std::move(log.events));
    classroom::ClassViewSettings settings;
    // parse_options refuses --class-replay without --seed, so 0 stands only for options filled in
    // another way.
    settings.seed = options.seed.value_or(0);
    return run_headless(options, errors, [&](runtime::Backend& backend, std::ostream* trace) {
        return std::make_unique<ClassViewRun>(backend, options, RunClock::Virtual, trace, settings,
                                              feed);
    });
}

}  // namespace app
