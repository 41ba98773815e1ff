#include <gtest/gtest.h>

#include "fake_backend.h"
#include "harness.h"
#include "lesson/counted_loop.h"
#include "runtime/screen.h"

namespace {

using runtime::Single;

struct LoopRun {
    int passes = 0;
    float counter_after = 0;
    std::int64_t polls = 0;
};

LoopRun count(double start, double limit, double step) {
    test::FakeBackend backend;
    runtime::Screen screen(backend, test::unpaced());
    Single counter;
    LoopRun run;
    auto const before = screen.now_us();
    lesson::counted_loop(screen, counter, start, limit, step, [&] { ++run.passes; });
    run.counter_after = counter.value();
    run.polls = screen.now_us() - before;
    return run;
}

TEST(CountedLoop, runs_its_body_and_leaves_the_counter_one_step_past_the_limit) {
    struct Case {
        double start, limit, step;
        int passes;
        float counter_after;
    } const cases[] = {
        {1, 60000, 1, 60000, 60001.0f},  // the delay: one pass per count
        {1, 360, 3, 120, 361.0f},        // angles 1, 4, ..., 358
        {180, 538, 3, 120, 540.0f},      // angles 180, ..., 537
        {50, 150, 2, 51, 152.0f},        // radii from HANMIN to HANMIN + 100
        {5, 1, 1, 1, 6.0f},              // the body runs once before the first test
        {3, 1, -1, 3, 0.0f},             // a negative step counts down
        {1, 1, 1, 1, 2.0f},
    };
    for (auto const& c : cases) {
        auto const run = count(c.start, c.limit, c.step);
        EXPECT_EQ(run.passes, c.passes) << c.start << " to " << c.limit << " step " << c.step;
        EXPECT_EQ(run.counter_after, c.counter_after);
        EXPECT_EQ(run.polls, c.passes) << "one poll per pass";
    }
}

TEST(CountedLoop, a_fractional_step_accumulates_in_single_precision) {
    // From 71.8 in steps of 7 while not past 630: the counter is a float that
    // takes each sum rounded, exactly as a program variable would.
    float expected = 71.8f;
    int expected_passes = 0;
    do {
        ++expected_passes;
        expected = static_cast<float>(static_cast<double>(expected) + 7.0);
    } while (!(expected > 630.0f));
    auto const run = count(71.8f, 630, 7);
    EXPECT_EQ(run.passes, expected_passes);
    EXPECT_EQ(run.counter_after, expected);
    EXPECT_EQ(run.passes, 80);
}

TEST(CountedLoop, limit_and_step_are_copied_when_the_loop_starts) {
    test::FakeBackend backend;
    runtime::Screen screen(backend, test::unpaced());
    Single counter;
    Single limit = 10;
    Single step = 1;
    int passes = 0;
    lesson::counted_loop(screen, counter, 1, limit, step, [&] {
        ++passes;
        limit = 3;  // the loop keeps the limit it started with
        step = 5;
    });
    EXPECT_EQ(passes, 10);
}

}  // namespace
