// The web backend's platform-free parts: the picture as a canvas takes it;
// and a page that sleeps until something happens against one that wakes at
// every frame, with the test page's waits between keys (the key feed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "key_feed.h"
#include "lesson/counted_loop.h"
#include "picture_rgba.h"
#include "runtime/backend.h"
#include "runtime/keys.h"
#include "runtime/screen.h"
#include "runtime/single.h"
#include "wall_clock_backend.h"

namespace {

using runtime::Key;

TEST(WebPicture, gives_each_pixel_its_red_green_blue_and_an_opaque_alpha) {
    runtime::RgbFrame frame;
    frame.width = 3;
    frame.height = 1;
    frame.pixels = {0x00ff8001, 0x000000ff, 0x00aa5500};
    // A buffer left larger by an earlier frame is cut to size.
    std::vector<std::uint8_t> rgba(100, 7);
    runtime::web::to_rgba(frame, rgba);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0xff, 0x80, 0x01, 0xff, 0x00, 0x00, 0xff, 0xff, 0xaa,
                                               0x55, 0x00, 0xff}));
}

TEST(WebPicture, converts_a_block_of_a_larger_buffer_into_its_place_in_another) {
    // A 2x2 block out of rows 3 pixels apart, into rows 4 pixels apart.
    std::vector<std::uint32_t> const pixels = {0x00010203, 0x00040506, 0x00ffffff,
                                               0x00a0b0c0, 0x00d0e0f0, 0x00ffffff};
    std::vector<std::uint8_t> rgba(2 * 4 * 4, 0);
    runtime::web::to_rgba(pixels.data(), 3, 2, 2, rgba.data(), 4);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{
                        0x01, 0x02, 0x03, 0xff, 0x04, 0x05, 0x06, 0xff, 0, 0, 0, 0, 0, 0, 0, 0,
                        0xa0, 0xb0, 0xc0, 0xff, 0xd0, 0xe0, 0xf0, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The page as far as the core sees it, on a simulated wall clock that moves
// only when the core sleeps. What the page types comes at chosen wall times:
// a key, or a key with a test page's wait after it. It goes into the key
// feed at the next pump, and the feed hands it over as the web backend's
// does. A sleep ends when something is typed (at once, for something typed
// before it). With `can_wait` the page is the web backend's: a wait for an
// event moves the clock to the next thing typed, as the page's sleep with no
// timer does, and the feed's waits are due to the core; without, the core
// sleeps frame by frame, as it does for a page that wakes at every frame.
// Once everything typed is handed over, the next wait for the keyboard ends
// the run.
struct Typed {
    std::int64_t wall_us = 0;
    Key key = 0;
    // A test page's wait after the key, in virtual time.
    std::int64_t wait_after_us = 0;
};

class PageOnTheWallClock final : public test::WallClockBackend {
public:
    PageOnTheWallClock(std::vector<Typed> const& typed, bool can_wait)
        : WallClockBackend(can_wait), m_typed(typed.begin(), typed.end()) {}

    void pump_events(runtime::Host& host) override {
        while (!m_typed.empty() && m_typed.front().wall_us <= wall_us) {
            m_feed.push_key(m_typed.front().key);
            m_feed.push_wait(m_typed.front().wait_after_us);
            m_typed.pop_front();
        }
        m_feed.deliver(host);
        if (m_typed.empty() && m_feed.empty() && host.waiting_for_keyboard() &&
            host.key_queue_empty()) {
            host.request_stop(runtime::StopReason::Script);
        }
    }
    std::optional<std::int64_t> input_due_us() const override { return m_feed.due_us(); }

private:
    std::optional<std::int64_t> next_input_us() const override {
        if (m_typed.empty()) {
            return std::nullopt;
        }
        return m_typed.front().wall_us;
    }
    void before_waiting() override {
        if (!m_feed.empty()) {
            // The page would sleep through the end of the wait, and longer.
            ADD_FAILURE() << "waited without a deadline with keys held back";
            wall_us += 1'000'000;
        }
    }

    std::deque<Typed> m_typed;
    runtime::web::KeyFeed m_feed;
};

struct PageRun {
    std::string trace;
    int sleeps = 0;
    int waits = 0;
    // The wall times at which pictures were shown.
    std::vector<std::int64_t> shown;
};

// A prompt that echoes each key, then a demonstration of six steps that each
// draw and wait a second with the F1 trap armed (the handler pauses until a
// key), then the prompt again.
PageRun run_lesson(std::vector<Typed> const& typed, double speed, bool can_wait) {
    PageOnTheWallClock page(typed, can_wait);
    std::ostringstream trace;
    runtime::ScreenOptions options;
    options.speed = speed;
    options.trace = &trace;
    runtime::Screen screen(page, options);
    runtime::Single counter;
    screen.run([&] {
        screen.on_key_gosub([&] {
            screen.key_off();
            screen.trace("pause");
            screen.print("PAUSE", runtime::PrintEnd::Stay);
            while (screen.inkey().empty()) {
            }
            screen.trace("resume");
            screen.key_on();
        });
        for (;;) {
            auto const key = screen.input_chars(1);
            screen.print(key, runtime::PrintEnd::Stay);
            if (key != "d") {
                continue;
            }
            screen.key_on();
            for (int step = 0; step < 6; ++step) {
                screen.line(0, static_cast<float>(step), 100, static_cast<float>(step), 15);
                lesson::counted_wait(screen, counter, 1, 1'000'000);
                screen.trace("step");
            }
            screen.key_off();
        }
    });
    return {trace.str(), page.sleeps, page.waits, page.shown};
}

// The page that sleeps until something happens, at a prompt and past the
// frames of a wait that show nothing, against one that wakes at every frame:
// each key lands at the same virtual time (the trace), and each picture is
// shown at the same wall time.
void expect_as_frame_by_frame(std::vector<Typed> const& typed, double speed) {
    auto const framewise = run_lesson(typed, speed, false);
    auto const waiting = run_lesson(typed, speed, true);
    EXPECT_EQ(waiting.trace, framewise.trace);
    EXPECT_EQ(waiting.shown, framewise.shown) << "the pictures are shown at other times";
    EXPECT_NE(framewise.trace.find("\"event\":\"end\",\"reason\":\"script\""), std::string::npos)
        << framewise.trace;
    EXPECT_EQ(framewise.waits, 0);
}

// Frame 120 is due at 2000000 us of virtual time, frame 121 at 2016666 us.
TEST(WebPage, keys_at_a_prompt_land_in_the_frame_they_came_in_without_a_wake_at_every_frame) {
    std::vector<Typed> const typed = {
        {2'000'000, U'1'}, {2'000'100, U'2'}, {2'016'566, U'3'},     {2'016'666, U'4'},
        {2'016'767, U'5'}, {9'999'999, U'6'}, {3'602'345'678, U'7'},
    };
    for (double const speed : {1.0, 0.5, 10.0, 3.7}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        expect_as_frame_by_frame(typed, speed);
        auto const waiting = run_lesson(typed, speed, true);
        // A wait or two a key instead of a sleep at every frame for an hour.
        EXPECT_LE(waiting.waits, 2 * static_cast<int>(typed.size()));
        EXPECT_LE(waiting.sleeps, 4 * static_cast<int>(typed.size()));
    }
}

TEST(WebPage, a_test_pages_wait_lets_f1_in_mid_demonstration_at_the_frame_it_falls_in) {
    // The demonstration starts, and F1 follows 1.1 s of virtual time after
    // it was read, in the second step's wait, which sleeps past its frames;
    // then a key resumes it, and at the prompt after it x and, after a wait
    // that runs out while the prompt waits, y.
    std::vector<Typed> const typed = {
        {1'000'000, U'd', 1'100'000}, {1'000'000, runtime::KeyF1}, {5'000'000, U' '},
        {30'000'000, U'x', 400'000},  {30'000'000, U'y'},
    };
    for (double const speed : {1.0, 10.0, 0.5, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        expect_as_frame_by_frame(typed, speed);
        auto const framewise = run_lesson(typed, speed, false);
        auto const waiting = run_lesson(typed, speed, true);
        EXPECT_NE(waiting.trace.find("\"event\":\"pause\""), std::string::npos) << waiting.trace;
        EXPECT_LT(waiting.sleeps * 4, framewise.sleeps);
    }
}

}  // namespace
