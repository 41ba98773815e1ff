/*
 * Turns the options into screen settings for the chosen clock, and runs the lesson inside a screen
 * set up with them.
 */
#include "app/lesson_run.h"

#include <cmath>

namespace app {

runtime::ScreenOptions screen_options(Options const& options, RunClock clock, std::ostream* trace) {
    runtime::ScreenOptions screen_options;
    switch (clock) {
    case RunClock::Virtual:
        screen_options.paced = false;
        // Rounded to whole microseconds: the default 3600 becomes 3600000000, and the smallest
        // accepted limit, 0.000001, becomes 1.
        screen_options.max_virtual_us = std::llround(options.max_seconds * 1e6);
        break;
    case RunClock::Wall:
        screen_options.paced = true;
        // Only this clock takes --speed; a virtual run leaves it unread.
        screen_options.speed = options.speed;
        break;
    }
    screen_options.trace = trace;
    screen_options.seed = options.seed;
    return screen_options;
}

LessonRun::LessonRun(runtime::Backend& backend, Options const& options, RunClock clock,
                     std::ostream* trace)
    : m_screen(backend, screen_options(options, clock, trace)), m_program(m_screen) {}

int LessonRun::run() {
    return m_screen.run([this] { m_program.run(); });
}

}  // namespace app
