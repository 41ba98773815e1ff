#pragma once

// The class's runs: the class window, which serves the class and shows what
// it finds, and the headless replay of a class log.

#include <memory>
#include <ostream>

#include "app/lesson_run.h"
#include "app/options.h"
#include "classroom/class_view.h"

namespace app {

// The screen and the class view on it, set up from the options as the
// lesson's runs set theirs up.
class ClassViewRun final : public ProgramRun {
public:
    ClassViewRun(runtime::Backend& backend, Options const& options, RunClock clock,
                 std::ostream* trace, classroom::ClassViewSettings settings,
                 classroom::ClassFeed& feed);

    runtime::Screen& screen() override { return m_screen; }
    classroom::ClassView& view() { return m_view; }
    int run() override;

private:
    runtime::Screen m_screen;
    classroom::ClassView m_view;
};

// Draws the class view after the events of --class-replay's log, headless,
// as run_headless runs the lesson; a log that cannot be read, or a line of it
// that is not a log line, is refused with status 2 before the run.
int run_class_replay(Options const& options, std::ostream& errors);

}  // namespace app
