#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/frame_clock.h"
#include "core/virtual_clock.h"
#include "fake_backend.h"
#include "runtime/backend.h"
#include "runtime/screen.h"

namespace {

using runtime::frame_time_us;
using runtime::FrameClock;
using runtime::Key;
using runtime::Screen;

TEST(VirtualClock, frames_fall_on_sixtieths_of_a_second) {
    EXPECT_EQ(runtime::frame_time_us(0), 0);
    EXPECT_EQ(runtime::frame_time_us(1), 16'666);
    EXPECT_EQ(runtime::frame_time_us(60), 1'000'000);
    EXPECT_EQ(runtime::frame_time_us(61), 1'016'666);
    EXPECT_EQ(runtime::wall_deadline_us(100, 1'000'000, 1.0), 1'000'100);
    EXPECT_EQ(runtime::wall_deadline_us(100, 1'000'000, 2.0), 500'100);
    EXPECT_EQ(runtime::wall_deadline_us(0, 1'000'000, 0.5), 2'000'000);
}

// ---- The frame clock alone ----

TEST(FrameClock, first_frame_is_due_at_time_zero) {
    test::FakeBackend backend;
    FrameClock const clock(backend, 1.0, true);
    EXPECT_EQ(clock.next_frame(), 0);
    EXPECT_EQ(clock.next_due_us(), 0);
    EXPECT_TRUE(clock.frame_due(0, false));
}

// A frame shown late (a long pause inside a trap handler) is shown once; the
// frames it passed are skipped, not shown in a burst.
TEST(FrameClock, a_frame_shown_late_skips_to_the_first_frame_after_it) {
    struct Case {
        std::int64_t shown_us;
        std::int64_t next_frame;
    };
    for (auto const c : {Case{0, 1}, Case{16'665, 1}, Case{16'666, 2}, Case{50'000, 4},
                         Case{1'000'000, 61}, Case{3'600'000'000, 216'001}}) {
        test::FakeBackend backend;
        FrameClock clock(backend, 1.0, true);
        clock.frame_shown(c.shown_us);
        EXPECT_EQ(clock.next_frame(), c.next_frame) << c.shown_us;
        EXPECT_EQ(clock.next_due_us(), frame_time_us(c.next_frame)) << c.shown_us;
        EXPECT_FALSE(clock.frame_due(c.shown_us, true)) << c.shown_us;
        EXPECT_TRUE(clock.frame_due(frame_time_us(c.next_frame), false)) << c.shown_us;
    }
}

TEST(FrameClock, a_held_frame_waits_for_the_keyboard_or_the_frame_after_it) {
    test::FakeBackend backend;
    FrameClock clock(backend, 1.0, true);
    clock.frame_shown(0);
    clock.hold();
    EXPECT_TRUE(clock.held());
    EXPECT_EQ(clock.next_due_us(), frame_time_us(2));
    struct Case {
        std::int64_t now_us;
        bool waiting_for_keyboard;
        bool due;
    };
    for (auto const c :
         {Case{16'000, true, false}, Case{frame_time_us(1), false, false},
          Case{frame_time_us(1), true, true}, Case{frame_time_us(2) - 1, false, false},
          Case{frame_time_us(2), false, true}}) {
        EXPECT_EQ(clock.frame_due(c.now_us, c.waiting_for_keyboard), c.due)
            << c.now_us << (c.waiting_for_keyboard ? " waiting" : "");
    }
    clock.frame_shown(20'000);
    EXPECT_FALSE(clock.held());
    EXPECT_EQ(clock.next_frame(), 2);
    EXPECT_EQ(clock.next_due_us(), frame_time_us(2));
}

TEST(FrameClock, pace_sleeps_to_the_wall_deadline_of_virtual_time) {
    struct Case {
        double speed;
        bool paced;
        std::optional<std::int64_t> sleep_us;
    };
    // The fake's wall clock reads 5 s at virtual time 0.
    for (auto const c : {Case{1.0, true, 5'100'000}, Case{2.0, true, 5'050'000},
                         Case{0.5, true, 5'200'000}, Case{1.0, false, std::nullopt}}) {
        test::FakeBackend backend;
        FrameClock clock(backend, c.speed, c.paced);
        EXPECT_EQ(clock.pace(100'000), 0);
        if (c.sleep_us) {
            ASSERT_EQ(backend.sleeps.size(), 1u) << c.speed;
            EXPECT_EQ(backend.sleeps[0], *c.sleep_us) << c.speed;
        } else {
            EXPECT_TRUE(backend.sleeps.empty());
        }
    }
}

// A wall clock up to a quarter second behind is caught up: the next deadline
// stays where it was. Further behind, the clock is re-based, so the program
// does not rush through the lost time.
TEST(FrameClock, a_late_wall_clock_is_caught_up_up_to_a_quarter_second_then_rebased) {
    struct Case {
        std::int64_t late_us;
        std::int64_t next_sleep_us;
    };
    for (auto const c : {Case{200'000, 5'600'000}, Case{250'000, 5'600'000},
                         Case{250'001, 5'850'001}, Case{10'000'000, 15'600'000}}) {
        test::FakeBackend backend;
        FrameClock clock(backend, 1.0, true);
        backend.wall_us = 5'000'000 + 100'000 + c.late_us;
        EXPECT_EQ(clock.pace(100'000), 0) << c.late_us;
        EXPECT_TRUE(backend.sleeps.empty()) << c.late_us;
        clock.pace(600'000);
        ASSERT_EQ(backend.sleeps.size(), 1u) << c.late_us;
        EXPECT_EQ(backend.sleeps[0], c.next_sleep_us) << c.late_us;
    }
}

// A wall clock that steps back, between two frames or in a sleep, costs no
// more than the sleep that was due: the frame clock steps back with it
// instead of waiting for the clock to come back to where it was.
TEST(FrameClock, a_wall_clock_that_steps_back_is_followed_not_waited_out) {
    struct Case {
        char const* name;
        bool in_the_sleep;
        std::int64_t step_us;
    };
    for (auto const c : {Case{"between frames", false, 4'000'000},
                         Case{"in a sleep", true, 4'000'000}, Case{"by a microsecond", false, 1},
                         Case{"in a sleep, by an hour", true, 3'600'000'000}}) {
        SCOPED_TRACE(c.name);
        test::FakeBackend backend;
        backend.wall_us = 10'000'000'000;
        FrameClock clock(backend, 1.0, true);
        // The wall clock reads 10000 s at virtual time 0; the first frame's
        // sleep ends at 10000.1 s.
        auto stepped = false;
        if (c.in_the_sleep) {
            backend.on_sleep = [&] {
                if (!stepped) {
                    backend.wall_us -= c.step_us;
                    stepped = true;
                }
            };
        }
        auto const early_us = clock.pace(100'000);
        auto const woken_us = backend.wall_us;
        if (c.in_the_sleep) {
            // Woken at once by the step: the whole sleep is still to come.
            EXPECT_EQ(early_us, 100'000);
            EXPECT_EQ(woken_us, 10'000'000'000 + 100'000 - c.step_us);
        } else {
            EXPECT_EQ(early_us, 0);
            backend.wall_us -= c.step_us;
        }
        auto const now_us = backend.wall_us;
        clock.pace(c.in_the_sleep ? 100'000 : 200'000);
        ASSERT_EQ(backend.sleeps.size(), 2u);
        EXPECT_EQ(backend.sleeps[1], now_us + 100'000) << "one planned sleep, not the step";
        // And the pace goes on from there, a frame at a time.
        clock.pace(c.in_the_sleep ? 200'000 : 300'000);
        ASSERT_EQ(backend.sleeps.size(), 3u);
        EXPECT_EQ(backend.sleeps[2], now_us + 200'000);
    }
}

// An event that ended a wait past frames early is still there for the pump:
// the next pace does not sleep but returns at once, as early as the wake was
// before that frame's deadline, which is how the Screen knows to hold the
// frame. The pace after it sleeps again.
TEST(FrameClock, a_pace_after_a_wait_that_an_event_cut_short_returns_how_early_it_is) {
    struct Case {
        char const* name;
        bool idle;  // a wait for the keyboard, else a sleep over frames
    };
    // The fake's wall clock reads 5 s at virtual time 0; the event comes at
    // 5.02 s, between the deadlines of frames 1 and 2.
    constexpr std::int64_t WokenUs = 5'020'000;
    for (auto const c :
         {Case{"a wait for the keyboard", true}, Case{"a sleep over frames", false}}) {
        SCOPED_TRACE(c.name);
        test::FakeBackend backend;
        FrameClock clock(backend, 1.0, true);
        clock.frame_shown(0);
        if (c.idle) {
            EXPECT_EQ(clock.idle_through(WokenUs), frame_time_us(2));
        } else {
            backend.on_sleep = [&backend] { backend.wall_us = WokenUs; };
            EXPECT_EQ(clock.sleep_over_frames(frame_time_us(10)), frame_time_us(2));
            backend.on_sleep = nullptr;
        }
        backend.wall_us = WokenUs;
        auto const sleeps = backend.sleeps.size();
        EXPECT_EQ(clock.pace(frame_time_us(2)), 5'000'000 + frame_time_us(2) - WokenUs);
        EXPECT_EQ(backend.sleeps.size(), sleeps) << "no sleep before the event is taken";
        EXPECT_EQ(clock.pace(frame_time_us(3)), 0);
        ASSERT_EQ(backend.sleeps.size(), sleeps + 1);
        EXPECT_EQ(backend.sleeps.back(), 5'000'000 + frame_time_us(3));
    }
}

TEST(FrameClock, a_wake_in_the_last_half_frame_of_wall_time_is_on_time) {
    struct Case {
        double speed;
        std::int64_t latest_on_time_us;
    };
    for (auto const c : {Case{1.0, 8'333}, Case{2.0, 4'166}, Case{0.5, 16'666}}) {
        test::FakeBackend backend;
        FrameClock const clock(backend, c.speed, true);
        EXPECT_TRUE(clock.on_time(0)) << c.speed;
        EXPECT_TRUE(clock.on_time(c.latest_on_time_us)) << c.speed;
        EXPECT_FALSE(clock.on_time(c.latest_on_time_us + 1)) << c.speed;
    }
}

TEST(FrameClock, a_keyboard_wait_idles_over_one_wall_frame_of_frames) {
    struct Case {
        double speed;
        bool paced;
        std::int64_t idle_frame;
    };
    // After the first frame, the next is frame 1.
    for (auto const c : {Case{1.0, true, 1}, Case{0.5, true, 1}, Case{2.5, true, 2},
                         Case{20.0, true, 20}, Case{20.0, false, 1}}) {
        test::FakeBackend backend;
        FrameClock clock(backend, c.speed, c.paced);
        clock.frame_shown(0);
        EXPECT_EQ(clock.idle_until_us(), frame_time_us(c.idle_frame))
            << c.speed << (c.paced ? " paced" : "");
    }
}

TEST(FrameClock, speeds_are_brought_into_range) {
    auto constexpr Infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double given;
        double used;
    };
    for (auto const c :
         {Case{1.0, 1.0}, Case{0.01, 0.01}, Case{1000.0, 1000.0}, Case{0.0, 1.0}, Case{-3.0, 1.0},
          Case{std::nan(""), 1.0}, Case{Infinity, 1.0}, Case{-Infinity, 1.0},
          Case{1e-9, FrameClock::MinSpeed}, Case{1e300, FrameClock::MaxSpeed}}) {
        test::FakeBackend backend;
        FrameClock clock(backend, c.given, true);
        EXPECT_EQ(clock.speed(), c.used) << c.given;
        clock.frame_shown(0);
        EXPECT_EQ(clock.idle_until_us(),
                  frame_time_us(std::max<std::int64_t>(1, static_cast<std::int64_t>(c.used))))
            << c.given;
    }
}

// A speed far past any the program offers once made a keyboard wait idle
// over more frames than 64 bits of microseconds hold.
TEST(FramePacing, a_paced_run_at_a_huge_speed_still_waits_for_a_key_and_ends) {
    for (auto const speed : {1e15, 1e300, std::numeric_limits<double>::infinity()}) {
        test::FakeBackend backend;
        // The key comes at the fourth look: the first wait's, the held first
        // frame's, and the second wait's come first, so the run idles over
        // a frame before it.
        backend.bundles = {U"", U"", U"", U"a"};
        runtime::ScreenOptions options;
        options.speed = speed;
        Screen screen(backend, options);
        std::string read;
        EXPECT_EQ(screen.run([&] { read = screen.input_chars(1); }), 0) << speed;
        EXPECT_EQ(read, "a") << speed;
        EXPECT_GE(screen.now_us(), frame_time_us(1)) << speed;
        EXPECT_LE(screen.now_us(), frame_time_us(3 * 1'000'000)) << speed;
    }
}

// ---- Pacing through the Screen ----

// A window-like backend on a simulated wall clock that moves only when the
// core sleeps. One event arrives at a chosen wall time; a sleep that would pass
// it ends there, as a window's sleep ends when a key comes. The event is a key
// or, with no key, an event the core has no use for. The key is delivered at
// the first pump after it arrived, or with `looks` 2 only at the second, as an
// input method that hands a key back to be read again delivers it. Every
// present records the wall time and the text screen's first row.
class EventDuringSleep final : public runtime::Backend {
public:
    EventDuringSleep(std::int64_t event_wall_us, std::optional<Key> key, int looks = 1)
        : m_event_wall_us(event_wall_us), m_key(key), m_looks(looks) {}

    struct Present {
        std::int64_t wall_us;
        std::string first_row;
    };

    // The screen whose text a present records, before the first pump has
    // named its host.
    void record_rows_of(Screen const& screen) { m_screen = &screen; }
    void present(runtime::RgbFrame const&) override {
        auto const dump = m_screen != nullptr ? m_screen->text_dump()
                          : m_host != nullptr ? m_host->text_dump()
                                              : std::string();
        presents.push_back({wall_us, first_row(dump)});
    }
    void pump_events(runtime::Host& host) override {
        m_host = &host;
        if (m_arrived && !m_delivered && ++m_looks_taken >= m_looks) {
            m_delivered = true;
            if (m_key) {
                host.press(*m_key);
            }
            return;
        }
        // Once the event was answered, the next wait for the keyboard ends
        // the run.
        if (m_delivered && host.waiting_for_keyboard() && host.key_queue_empty()) {
            host.request_stop(runtime::StopReason::Script);
        }
    }
    void beep() override {}
    std::int64_t wall_now_us() override { return wall_us; }
    void sleep_until_us(std::int64_t deadline_us) override {
        sleeps.push_back(deadline_us);
        if (!m_arrived && m_event_wall_us >= wall_us && m_event_wall_us < deadline_us) {
            wall_us = m_event_wall_us;
            m_arrived = true;
            return;
        }
        wall_us = std::max(wall_us, deadline_us);
    }
    void report_fatal(std::string_view) override {}

    std::int64_t wall_us = 0;
    std::vector<std::int64_t> sleeps;
    std::vector<Present> presents;

private:
    static std::string first_row(std::string const& dump) {
        return dump.substr(0, dump.find('\n'));
    }

    std::int64_t m_event_wall_us;
    std::optional<Key> m_key;
    int m_looks;
    int m_looks_taken = 0;
    bool m_arrived = false;
    bool m_delivered = false;
    runtime::Host* m_host = nullptr;
    Screen const* m_screen = nullptr;
};

// The wall deadline of frame n when virtual time started at wall time 0.
constexpr std::int64_t frame_deadline_us(std::int64_t frame) {
    return runtime::frame_time_us(frame);
}

// Frame 6 falls at 100000 us, frame 7 at 116666 us. An event at 105000 us
// cuts the sleep towards frame 7 short by more than half a frame, one at
// 112000 us by less.
constexpr std::int64_t EarlyEventWallUs = 105'000;
constexpr std::int64_t LateEventWallUs = 112'000;

// Where in the sleep the key comes, and at which look it surfaces.
struct KeyArrival {
    std::int64_t wall_us;
    int looks;
};
constexpr KeyArrival KeyArrivals[] = {
    {EarlyEventWallUs, 1}, {LateEventWallUs, 1}, {EarlyEventWallUs, 2}, {LateEventWallUs, 2}};

std::optional<EventDuringSleep::Present> first_present_showing(EventDuringSleep const& backend,
                                                               std::string const& text) {
    for (auto const& present : backend.presents) {
        if (present.first_row.find(text) != std::string::npos) {
            return present;
        }
    }
    return std::nullopt;
}

// Runs the program once for each of KeyArrivals, the key coming during the
// sleep towards frame 7, and expects the first present that shows the text
// at frame 7's deadline (give or take the few polls of virtual time the
// program took to answer), not at frame 8's.
void expect_shown_at_frame_7s_deadline(Key key, std::string const& text,
                                       std::function<void(Screen&)> const& program) {
    for (auto const arrival : KeyArrivals) {
        SCOPED_TRACE(testing::Message() << arrival.wall_us << " at look " << arrival.looks);
        EventDuringSleep backend(arrival.wall_us, key, arrival.looks);
        Screen screen(backend);
        screen.run([&] { program(screen); });
        auto const shown = first_present_showing(backend, text);
        ASSERT_TRUE(shown.has_value());
        EXPECT_GE(shown->wall_us, frame_deadline_us(7));
        EXPECT_LT(shown->wall_us, frame_deadline_us(7) + 100);
    }
}

// Wherever in the sleep the F1 came, and whether it surfaced at the first or
// the second look, the pause text shows at frame 7's deadline.
TEST(FramePacing, pause_text_of_an_f1_that_ends_a_sleep_shows_at_that_frames_deadline) {
    expect_shown_at_frame_7s_deadline(runtime::KeyF1, "PAUSE", [](Screen& screen) {
        screen.on_key_gosub([&] {
            screen.key_off();
            screen.locate(0, 0);
            screen.print("PAUSE", runtime::PrintEnd::Stay);
            while (screen.inkey().empty()) {
            }
        });
        screen.key_on();
        for (int pass = 0; pass < 1'000'000; ++pass) {
            screen.poll();
        }
    });
}

TEST(FramePacing, digit_typed_during_a_sleep_is_echoed_at_that_frames_deadline) {
    expect_shown_at_frame_7s_deadline(U'5', "? 5", [](Screen& screen) { screen.input_number(""); });
}

// 200000 polls (0.2 s of virtual time), with the pass number printed at the
// top left every 20000 of them, so that the picture changes and frames are
// presented.
void poll_printing_the_pass(Screen& screen) {
    for (int pass = 0; pass < 200'000; ++pass) {
        if (pass % 20'000 == 0) {
            screen.locate(0, 0);
            screen.print(std::to_string(pass), runtime::PrintEnd::Stay);
        }
        screen.poll();
    }
}

// A backend may end a sleep a little early by itself, at the display's own
// frame: a wake in the last half frame with no input shows the frame then.
TEST(FramePacing, sleep_ended_in_its_last_half_frame_by_no_input_shows_the_frame_then) {
    EventDuringSleep backend(LateEventWallUs, std::nullopt);
    Screen screen(backend);
    screen.run([&] { poll_printing_the_pass(screen); });
    auto const early =
        std::find_if(backend.presents.begin(), backend.presents.end(),
                     [](auto const& present) { return present.wall_us == LateEventWallUs; });
    ASSERT_NE(early, backend.presents.end());
    // The next frame keeps to its own deadline.
    ASSERT_NE(early + 1, backend.presents.end());
    EXPECT_GE((early + 1)->wall_us, frame_deadline_us(8));
}

// An earlier wake that is no input neither shows a frame early nor holds one:
// the core sleeps on to the same deadline, and frames keep to their deadlines.
TEST(FramePacing, sleep_ended_early_by_an_event_that_is_no_input_goes_on_to_the_same_deadline) {
    EventDuringSleep backend(EarlyEventWallUs, std::nullopt);
    Screen screen(backend);
    screen.run([&] { poll_printing_the_pass(screen); });
    auto const cut = std::find(backend.sleeps.begin(), backend.sleeps.end(), frame_deadline_us(7));
    ASSERT_NE(cut, backend.sleeps.end());
    ASSERT_NE(cut + 1, backend.sleeps.end());
    EXPECT_GE(*(cut + 1), frame_deadline_us(7));
    EXPECT_LT(*(cut + 1), frame_deadline_us(7) + 100);
    for (auto const& present : backend.presents) {
        auto const frame = (present.wall_us * runtime::FramesPerSecond + 500'000) / 1'000'000;
        EXPECT_LT(present.wall_us - frame_deadline_us(frame), 100) << present.wall_us;
    }
}

// A window is black from the moment it opens: a paced run holds its first
// frame for the program's first picture, shown as soon as the program first
// waits for the keyboard (a lesson's menu), not a frame later; a program
// that does not wait has it shown at the next frame's deadline at the
// latest. Unpaced (headless recordings), frame 0 is the black picture at
// time 0, as before.
TEST(FramePacing, the_first_frame_waits_for_the_programs_first_picture_when_paced) {
    struct Case {
        char const* name;
        bool paced;
        bool waits_for_the_keyboard;
        std::int64_t shown_before_us;
        char const* first_row;
    };
    for (auto const c :
         {Case{"paced, at a prompt", true, true, 100, "MENU"},
          Case{"paced, never waiting", true, false, frame_deadline_us(1) + 100, "MENU"},
          Case{"unpaced", false, false, 1, "    "}}) {
        SCOPED_TRACE(c.name);
        EventDuringSleep backend(1'000'000, U'1');
        runtime::ScreenOptions options;
        options.paced = c.paced;
        Screen screen(backend, options);
        backend.record_rows_of(screen);
        screen.run([&] {
            screen.locate(0, 0);
            screen.print("MENU", runtime::PrintEnd::Stay);
            if (c.waits_for_the_keyboard) {
                while (screen.inkey().empty()) {
                }
                return;
            }
            for (int pass = 0; pass < 100'000; ++pass) {
                screen.poll();
            }
        });
        ASSERT_FALSE(backend.presents.empty());
        EXPECT_LT(backend.presents.front().wall_us, c.shown_before_us);
        EXPECT_EQ(backend.presents.front().first_row.substr(0, 4), c.first_row);
    }
}

// A backend whose clock never moves cannot be waited on; a paced run on it
// still ends instead of retrying a frame for ever.
TEST(FramePacing, paced_run_on_a_clock_that_never_moves_still_ends) {
    test::FakeBackend backend;
    backend.clock_moves = false;
    Screen screen(backend);
    auto const status = screen.run([&] {
        for (int pass = 0; pass < 100'000; ++pass) {
            screen.poll();
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_GT(backend.presents, 0);
    EXPECT_EQ(backend.wall_us, 5'000'000) << "the clock moved";
}

}  // namespace
