#pragma once

#include <functional>
#include <memory>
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

// A program on a screen, as the headless run and the window's drive it: the
// lesson, or the class view.
class ProgramRun {
public:
    virtual ~ProgramRun() = default;
    // The screen, for what a run does with it around the program (the
    // pictures it writes at the end).
    virtual runtime::Screen& screen() = 0;
    // Runs the program until it ends and returns the screen's status.
    virtual int run() = 0;
};

// Makes the program of a run on its backend, with the run's trace or null.
using ProgramMaker =
    std::function<std::unique_ptr<ProgramRun>(runtime::Backend& backend, std::ostream* trace)>;

// The screen and the lesson on it, set up as every run sets them up: the
// headless run, the window's and the page's.
class LessonRun final : public ProgramRun {
public:
    LessonRun(runtime::Backend& backend, Options const& options, RunClock clock,
              std::ostream* trace);

    runtime::Screen& screen() override { return m_screen; }
    // The lesson, for what a run asks it to tell (the page's found points).
    lesson::Lesson& program() { return m_program; }
    int run() override;

private:
    runtime::Screen m_screen;
    lesson::Lesson m_program;
};

}  // namespace app
