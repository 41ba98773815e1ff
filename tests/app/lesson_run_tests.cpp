/*
 * Checks how the parsed options become the settings of a lesson's screen, first as a plain mapping
 * for each clock, then in a whole headless run. The second test feeds a key script to a headless
 * backend, runs the lesson on it, and reads the outcome from the status, the virtual time, the
 * trace and the error stream.
 */
#include "app/lesson_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "headless_backend.h"
#include "key_script.h"

namespace {

using app::RunClock;

TEST(LessonRun, each_clock_takes_its_own_options_and_every_run_the_seed_and_trace) {
    app::Options options;
    options.seed = 7;
    options.speed = 4;
    options.max_seconds = 2.5;
    std::ostringstream trace;
    struct Case {
        char const* name;
        RunClock clock;
        std::ostream* trace;
        bool paced;
        double speed;
        // In microseconds where the option is in seconds, so 2.5 becomes 2'500'000; 0 means no
        // limit.
        std::int64_t max_virtual_us;
    };
    Case const cases[] = {
        // Headless: no sleeping, so no speed, and the limit of --max-seconds.
        {"virtual", RunClock::Virtual, &trace, false, 1, 2'500'000},
        // A window and a page run for as long as the pupil likes.
        {"wall", RunClock::Wall, &trace, true, 4, 0},
        {"wall without a trace", RunClock::Wall, nullptr, true, 4, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const screen = app::screen_options(options, c.clock, c.trace);
        EXPECT_EQ(screen.paced, c.paced);
        EXPECT_EQ(screen.speed, c.speed);
        EXPECT_EQ(screen.max_virtual_us, c.max_virtual_us);
        EXPECT_EQ(screen.trace, c.trace);
        EXPECT_EQ(screen.seed, std::optional<std::uint32_t>(7));
    }
    options.seed.reset();
    EXPECT_EQ(app::screen_options(options, RunClock::Wall, nullptr).seed, std::nullopt)
        << "without --seed the clock seeds the figures";
}

TEST(LessonRun, a_headless_lesson_runs_on_its_screen_to_the_time_limit) {
    app::Options options;
    options.seed = 1;
    options.max_seconds = 0.25;
    // The 1 lies behind a wait of 10, so the limit of 0.25 s comes first and ends the run.
    auto parsed = runtime::headless::parse_key_script("{wait 10}1");
    ASSERT_EQ(parsed.error, "");
    std::ostringstream errors;
    runtime::headless::HeadlessBackend backend(std::move(parsed.script), errors);
    std::ostringstream trace;
    app::LessonRun lesson_run(backend, options, RunClock::Virtual, &trace);
    EXPECT_EQ(lesson_run.run(), 3) << "the time limit's status";
    // Virtual time stops exactly on the limit, 0.25 s, and does not run over it.
    EXPECT_EQ(lesson_run.screen().now_us(), 250'000);
    EXPECT_NE(trace.str().find("\"reason\":\"max-seconds\""), std::string::npos) << trace.str();
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
