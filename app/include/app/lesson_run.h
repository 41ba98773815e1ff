#pragma once

#include <ostream>

#include "app/options.h"
#include "lesson/lesson.h"
#include "runtime/screen.h"

namespace runtime {
class Backend;
}

namespace app {

// How a run keeps time: a headless run on the virtual clock alone, never
// sleeping, up to --max-seconds; a window's and a page's on the wall clock,
// at --speed.
enum class RunClock { Virtual, Wall };

// The screen's options for a run on that clock: the seed, the clock's own
// options, and the trace unless it is null.
runtime::ScreenOptions screen_options(Options const& options, RunClock clock, std::ostream* trace);

// The screen and the lesson on it, set up as every run sets them up: the
// headless run, the window's and the page's.
class LessonRun {
public:
    LessonRun(runtime::Backend& backend, Options const& options, RunClock clock,
              std::ostream* trace);

    // The screen, for what a run does with it around the lesson (the
    // pictures it writes at the end).
    runtime::Screen& screen() { return m_screen; }
    // The lesson, for what a run asks it to tell (the page's found points).
    lesson::Lesson& program() { return m_program; }
    // Runs the lesson until it ends and returns the screen's status.
    int run();

private:
    runtime::Screen m_screen;
    lesson::Lesson m_program;
};

}  // namespace app
