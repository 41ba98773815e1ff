#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "harness.h"
#include "lesson/counted_loop.h"
#include "runtime/screen.h"

namespace {

using runtime::KeyF1;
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

// ---- The counted wait: quiet polls at once, the rest stepped ----

TEST(QuietPolls, run_up_to_the_poll_that_reaches_the_due_moment_and_never_service) {
    test::FakeBackend backend;
    auto options = test::unpaced();
    options.max_virtual_us = 100;
    runtime::Screen screen(backend, options);
    EXPECT_EQ(screen.quiet_polls(5), 0) << "frame 0 is due at once";
    screen.poll();  // shows frame 0 at 1 us; the time limit is due next
    auto const pumps = backend.pumps;
    EXPECT_EQ(screen.quiet_polls(0), 0);
    EXPECT_EQ(screen.quiet_polls(-3), 0);
    EXPECT_EQ(screen.quiet_polls(10), 10);
    EXPECT_EQ(screen.now_us(), 11);
    EXPECT_EQ(screen.quiet_polls(1'000'000), 88) << "up to 99 us, one before the limit";
    EXPECT_EQ(screen.quiet_polls(1'000'000), 0);
    EXPECT_EQ(screen.now_us(), 99);
    EXPECT_EQ(backend.pumps, pumps) << "nothing was serviced";
    EXPECT_THROW(screen.poll(), runtime::RunStop) << "the next poll reaches the limit";
}

TEST(QuietPolls, run_none_when_batching_is_off) {
    test::FakeBackend backend;
    auto options = test::unpaced();
    options.batch_quiet_polls = false;
    runtime::Screen screen(backend, options);
    screen.poll();
    EXPECT_EQ(screen.quiet_polls(10), 0);
    EXPECT_EQ(screen.now_us(), 1);
}

// One wait on a screen of its own, batched or stepped: everything the wait
// leaves behind.
struct WaitRun {
    int status = -1;
    float counter = 0;
    std::int64_t end_us = 0;
    unsigned line = 0;
    int pumps = 0;
    std::string trace;
    std::vector<float> seen_by_handler;
    std::vector<std::int64_t> handler_us;

    bool operator==(WaitRun const&) const = default;
};

struct WaitSetup {
    double start = 1, limit = 60000;
    std::int64_t max_us = 3'000'000;
    // When set, F1 is pressed at the first frame from this virtual time on,
    // and the trap handler does `handler` to the counter.
    std::int64_t f1_at_us = -1;
    std::function<void(runtime::Screen&, Single&)> handler;
};

WaitRun wait(WaitSetup const& setup, bool batched) {
    test::FakeBackend backend;
    std::ostringstream trace;
    auto options = test::unpaced();
    options.max_virtual_us = setup.max_us;
    options.trace = &trace;
    options.batch_quiet_polls = batched;
    bool pressed = false;
    backend.on_pump = [&](runtime::Host& host) {
        if (setup.f1_at_us >= 0 && !pressed && host.virtual_now_us() >= setup.f1_at_us) {
            pressed = true;
            host.press(KeyF1);
        }
    };
    runtime::Screen screen(backend, options);
    Single counter;
    WaitRun run;
    run.status = screen.run([&] {
        if (setup.handler) {
            screen.on_key_gosub([&] {
                run.seen_by_handler.push_back(counter.value());
                run.handler_us.push_back(screen.now_us());
                setup.handler(screen, counter);
            });
            screen.key_on();
        }
        lesson::counted_wait(screen, counter, setup.start, setup.limit);
    });
    run.counter = counter.value();
    run.end_us = screen.now_us();
    run.line = screen.current_line();
    run.pumps = backend.pumps;
    run.trace = trace.str();
    return run;
}

TEST(CountedWait, batched_ends_where_stepping_does) {
    struct Case {
        double start, limit;
        float counter_after;
        std::int64_t end_us;
        int status;
    } const cases[] = {
        // The lessons' waits.
        {1, 30000, 30001.0f, 30000, 0},
        {1, 60000, 60001.0f, 60000, 0},
        {1, 200000, 200001.0f, 200000, 0},
        {1, 1000000, 1000001.0f, 1000000, 0},
        {0, 0, 1.0f, 1, 0},
        {5, 1, 6.0f, 1, 0},  // a limit below the start: one pass
        {-16777215, -16000000, -15999999.0f, 777216, 0},
        // Sums that are not whole, or round: stepped.
        {0.5, 20000, 20000.5f, 20000, 0},
        {1, 20000.5, 20001.0f, 20000, 0},
        {16777216, 16777000, 16777216.0f, 1, 0},  // 2^24 + 1 rounds back to 2^24
        {16777100, 16777215, 16777216.0f, 116, 0},
        // 8388608.5 rounds to the whole 2^23: stepped, then at once.
        {8388607.5, 8400000, 8400001.0f, 11394, 0},
        // The counter sticks at 2^24 below the limit: the time limit ends it.
        {16777000, 16777216, 16777216.0f, 3'000'000, 3},
        {1e30, 1e31, 1e30f, 3'000'000, 3},
        {1, 1e30, 3000001.0f, 3'000'000, 3},
    };
    for (auto const& c : cases) {
        WaitSetup setup;
        setup.start = c.start;
        setup.limit = c.limit;
        auto const batched = wait(setup, true);
        auto const stepped = wait(setup, false);
        EXPECT_EQ(batched, stepped) << c.start << " to " << c.limit;
        EXPECT_EQ(batched.counter, c.counter_after) << c.start << " to " << c.limit;
        EXPECT_EQ(batched.end_us, c.end_us) << c.start << " to " << c.limit;
        EXPECT_EQ(batched.status, c.status) << c.start << " to " << c.limit;
    }
}

TEST(CountedWait, a_trap_inside_a_batched_wait_runs_and_is_seen_as_stepping_has_it) {
    struct Case {
        char const* what;
        std::function<void(runtime::Screen&, Single&)> handler;
    } const cases[] = {
        {"leaves the counter", [](runtime::Screen&, Single&) {}},
        {"moves it back", [](runtime::Screen&, Single& counter) { counter = 100; }},
        {"makes it fractional", [](runtime::Screen&, Single& counter) { counter = 0.25; }},
        {"moves it past the limit", [](runtime::Screen&, Single& counter) { counter = 1e6; }},
        {"waits on it itself",
         [](runtime::Screen& screen, Single& counter) {
             lesson::counted_wait(screen, counter, 1, 30000);
         }},
        {"waits on another counter",
         [](runtime::Screen& screen, Single&) {
             Single other;
             lesson::counted_wait(screen, other, 1, 50000);
         }},
    };
    for (auto const& c : cases) {
        WaitSetup const setup{
            .start = 1, .limit = 200000, .f1_at_us = 70'000, .handler = c.handler};
        auto const batched = wait(setup, true);
        auto const stepped = wait(setup, false);
        EXPECT_EQ(batched, stepped) << c.what;
        ASSERT_EQ(batched.handler_us.size(), 1u) << c.what;
        EXPECT_GE(batched.handler_us[0], 70'000) << c.what;
        // The handler sees the counter of the pass whose poll ran it.
        EXPECT_EQ(batched.seen_by_handler[0], static_cast<float>(batched.handler_us[0] + 1 - 2))
            << c.what;
    }
}

// The whole program, batched and stepped: every picture, text screen, trace
// line and the end.
void expect_program_unchanged(test::RunSettings settings, int status) {
    settings.step_waits = false;
    auto const batched = test::run_program(settings);
    settings.step_waits = true;
    auto const stepped = test::run_program(settings);
    EXPECT_EQ(batched.status, status) << settings.keys;
    EXPECT_EQ(batched.status, stepped.status) << settings.keys;
    EXPECT_EQ(batched.end_us, stepped.end_us) << settings.keys;
    EXPECT_EQ(batched.trace, stepped.trace) << settings.keys;
    EXPECT_EQ(batched.text, stepped.text) << settings.keys;
    EXPECT_TRUE(batched.picture.pixels == stepped.picture.pixels) << settings.keys;
    EXPECT_EQ(batched.error_output, stepped.error_output) << settings.keys;
}

TEST(CountedWait, the_program_runs_the_same_batched_or_stepped) {
    struct Case {
        char const* keys;
        double max_seconds;
        int status;
    } const cases[] = {
        // F1 in the two-point demonstration's waits, then on.
        {"1 5{Enter} 0{Enter}{wait 3}{F1}{wait 0.7} {wait 30}1", 3600, 0},
        // F1 in the two-line demonstration's waits, twice.
        {"2 0{Enter}{wait 2.5}{F1}{wait 1} {wait 4.1}{F1} {wait 60}1", 3600, 0},
        // A close in the middle of a wait.
        {"2 0{Enter}{wait 0.3}{close}", 3600, 0},
        {"1 0{Enter}{wait 1.2345}{close}", 3600, 0},
        // The time limit in the middle of a wait.
        {"2 0{Enter}", 5.5, 3},
    };
    for (auto const& c : cases) {
        test::RunSettings settings;
        settings.keys = c.keys;
        settings.max_seconds = c.max_seconds;
        expect_program_unchanged(settings, c.status);
    }
}

}  // namespace
