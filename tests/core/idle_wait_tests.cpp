#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/virtual_clock.h"
#include "lesson/counted_loop.h"
#include "runtime/backend.h"
#include "runtime/screen.h"
#include "runtime/single.h"
#include "wall_clock_backend.h"

namespace {

using runtime::Key;
using runtime::Screen;

// A window whose keys come at chosen wall times; a key is taken at the next
// pump. Once every key is taken, the next wait for the keyboard ends the run.
class KeysOnTheWallClock final : public test::WallClockBackend {
public:
    KeysOnTheWallClock(std::vector<std::pair<std::int64_t, Key>> keys, bool can_wait)
        : WallClockBackend(can_wait), m_keys(keys.begin(), keys.end()) {}

    void pump_events(runtime::Host& host) override {
        while (!m_keys.empty() && m_keys.front().first <= wall_us) {
            host.press(m_keys.front().second);
            m_keys.pop_front();
        }
        if (m_keys.empty() && host.waiting_for_keyboard() && host.key_queue_empty()) {
            host.request_stop(runtime::StopReason::Script);
        }
    }

private:
    std::optional<std::int64_t> next_input_us() const override {
        if (m_keys.empty()) {
            return std::nullopt;
        }
        return m_keys.front().first;
    }

    std::deque<std::pair<std::int64_t, Key>> m_keys;
};

struct Run {
    std::string trace;
    int sleeps = 0;
    int waits = 0;
    int presents = 0;
    // The wall times of the presents.
    std::vector<std::int64_t> shown;
};

// A prompt that echoes every key it reads, so that the picture changes after
// each key and a frame must show it before the wait can block again.
Run run_prompt(std::vector<std::pair<std::int64_t, Key>> const& keys, double speed, bool can_wait) {
    KeysOnTheWallClock backend(keys, can_wait);
    std::ostringstream trace;
    runtime::ScreenOptions options;
    options.speed = speed;
    options.trace = &trace;
    Screen screen(backend, options);
    screen.run([&] {
        screen.print("? ", runtime::PrintEnd::Stay);
        for (;;) {
            screen.print(screen.input_chars(1), runtime::PrintEnd::Stay);
        }
    });
    return {trace.str(), backend.sleeps, backend.waits, static_cast<int>(backend.shown.size()),
            backend.shown};
}

// Wall times of keys at and around frame deadlines at speed 1 (frame 120 is
// due at 2000000 us, frame 121 at 2016666 us), in a burst, and after long
// waits.
std::vector<std::pair<std::int64_t, Key>> const Keys = {
    {2'000'000, U'1'}, {2'000'100, U'2'}, {2'016'566, U'3'}, {2'016'666, U'4'},
    {2'016'766, U'5'}, {2'020'000, U'6'}, {9'999'999, U'7'}, {61'234'567, U'8'},
};

// Sleeping until the next event instead of frame by frame changes nothing the
// trace shows: every key lands at the same virtual time, at every speed.
TEST(IdleWait, keys_land_at_the_same_virtual_times_as_when_sleeping_frame_by_frame) {
    for (double const speed : {1.0, 0.25, 3.0, 7.3, 1000.0}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        auto const framewise = run_prompt(Keys, speed, false);
        auto const waiting = run_prompt(Keys, speed, true);
        EXPECT_EQ(waiting.trace, framewise.trace);
        EXPECT_EQ(waiting.presents, framewise.presents);
        EXPECT_EQ(waiting.shown, framewise.shown) << "the pictures are shown at other times";
        EXPECT_NE(waiting.trace.find("\"key\":\"8\""), std::string::npos) << waiting.trace;
    }
}

// Between keys the waiting run blocks once instead of sleeping at every
// frame: a minute at the prompt is one wait, not 3600 sleeps.
TEST(IdleWait, a_prompt_blocks_once_per_key_instead_of_once_per_frame) {
    auto const framewise = run_prompt(Keys, 1.0, false);
    auto const waiting = run_prompt(Keys, 1.0, true);
    EXPECT_GT(framewise.sleeps, 3600);
    EXPECT_LE(waiting.waits, static_cast<int>(Keys.size()));
    // A sleep or two a key: the frame that takes it, the one that shows it.
    EXPECT_LE(waiting.sleeps, 3 * static_cast<int>(Keys.size()));
}

// A demonstration: steps that draw, each followed by a counted wait of 1 s
// with the F1 trap armed, whose handler pauses until a key. Then a prompt.
Run run_demonstration(std::vector<std::pair<std::int64_t, Key>> const& keys, double speed,
                      bool can_wait) {
    KeysOnTheWallClock backend(keys, can_wait);
    std::ostringstream trace;
    runtime::ScreenOptions options;
    options.speed = speed;
    options.trace = &trace;
    Screen screen(backend, options);
    runtime::Single counter;
    screen.run([&] {
        screen.on_key_gosub([&] {
            screen.key_off();
            screen.trace("pause");
            screen.print("PAUSE", runtime::PrintEnd::Stay);
            while (screen.inkey().empty()) {
            }
            screen.cls();
            screen.trace("resume");
            screen.key_on();
        });
        screen.key_on();
        for (int step = 0; step < 6; ++step) {
            screen.line(0, static_cast<float>(step), 100, static_cast<float>(step), 15);
            lesson::counted_wait(screen, counter, 1, 1'000'000);
            screen.trace("step", {{"counter", static_cast<double>(counter.value())}});
        }
        screen.input_chars(1);
    });
    return {trace.str(), backend.sleeps, backend.waits, static_cast<int>(backend.shown.size()),
            backend.shown};
}

// Sleeping past the frames of a wait that show nothing changes nothing the
// trace shows: F1 presses land at the same frames, the pauses and the steps
// at the same virtual times, at every speed.
TEST(IdleWait, waits_that_sleep_past_unchanged_frames_keep_every_time_of_the_trace) {
    std::vector<std::pair<std::int64_t, Key>> const presses = {
        {1'500'000, runtime::KeyF1}, {1'600'000, U'x'},           {2'016'666, runtime::KeyF1},
        {2'300'000, U'y'},           {3'999'990, runtime::KeyF1}, {4'100'000, U'z'},
        {9'000'000, U'q'},
    };
    for (double const speed : {1.0, 0.5, 3.0}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        auto const framewise = run_demonstration(presses, speed, false);
        auto const past_frames = run_demonstration(presses, speed, true);
        EXPECT_EQ(past_frames.trace, framewise.trace);
        EXPECT_EQ(past_frames.presents, framewise.presents);
        EXPECT_EQ(past_frames.shown, framewise.shown) << "the pictures are shown at other times";
        EXPECT_NE(framewise.trace.find("\"event\":\"pause\""), std::string::npos);
        EXPECT_LT(past_frames.sleeps * 4, framewise.sleeps);
    }
}

// A backend that cannot wait without a deadline (headless, the default) is
// asked and the core paces frame by frame, as before.
TEST(IdleWait, backends_that_cannot_wait_are_paced_frame_by_frame) {
    struct Plain final : runtime::Backend {
        void present(runtime::RgbFrame const&) override {}
        void pump_events(runtime::Host& host) override {
            if (++pumps > 100) {
                host.request_stop(runtime::StopReason::Script);
            }
        }
        void beep() override {}
        std::int64_t wall_now_us() override { return wall_us; }
        void sleep_until_us(std::int64_t deadline_us) override {
            wall_us = std::max(wall_us, deadline_us);
        }
        void report_fatal(std::string_view) override {}
        int pumps = 0;
        std::int64_t wall_us = 0;
    } backend;
    EXPECT_FALSE(backend.wakes_for_events());
    Screen screen(backend);
    EXPECT_EQ(screen.run([&] {
        for (;;) {
            screen.inkey();
        }
    }),
              0);
    EXPECT_GT(backend.wall_us, runtime::frame_time_us(30));
}

}  // namespace
