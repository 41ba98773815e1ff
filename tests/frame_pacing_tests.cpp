#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/virtual_clock.h"
#include "runtime/backend.h"
#include "runtime/screen.h"

namespace {

using runtime::Key;
using runtime::Screen;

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

    void present(runtime::RgbFrame const&) override {
        presents.push_back({wall_us, m_host == nullptr ? "" : first_row(m_host->text_dump())});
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

// Shown at frame 7's deadline (give or take the few polls of virtual time
// the program took to answer), not at frame 8's, wherever in the sleep the
// key came and whether it surfaced at the first or the second look.
TEST(FramePacing, pause_text_of_an_f1_that_ends_a_sleep_shows_at_that_frames_deadline) {
    for (auto const arrival : KeyArrivals) {
        EventDuringSleep backend(arrival.wall_us, runtime::KeyF1, arrival.looks);
        Screen screen(backend);
        screen.run([&] {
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
        auto const shown = first_present_showing(backend, "PAUSE");
        ASSERT_TRUE(shown.has_value()) << arrival.wall_us << " at look " << arrival.looks;
        EXPECT_GE(shown->wall_us, frame_deadline_us(7))
            << arrival.wall_us << " at look " << arrival.looks;
        EXPECT_LT(shown->wall_us, frame_deadline_us(7) + 100)
            << arrival.wall_us << " at look " << arrival.looks;
    }
}

TEST(FramePacing, digit_typed_during_a_sleep_is_echoed_at_that_frames_deadline) {
    for (auto const arrival : KeyArrivals) {
        EventDuringSleep backend(arrival.wall_us, U'5', arrival.looks);
        Screen screen(backend);
        screen.run([&] { screen.input_number(""); });
        auto const shown = first_present_showing(backend, "? 5");
        ASSERT_TRUE(shown.has_value()) << arrival.wall_us << " at look " << arrival.looks;
        EXPECT_GE(shown->wall_us, frame_deadline_us(7))
            << arrival.wall_us << " at look " << arrival.looks;
        EXPECT_LT(shown->wall_us, frame_deadline_us(7) + 100)
            << arrival.wall_us << " at look " << arrival.looks;
    }
}

// A backend may end a sleep a little early by itself, at the display's own
// frame: a wake in the last half frame with no input shows the frame then.
TEST(FramePacing, sleep_ended_in_its_last_half_frame_by_no_input_shows_the_frame_then) {
    EventDuringSleep backend(LateEventWallUs, std::nullopt);
    Screen screen(backend);
    screen.run([&] {
        for (int pass = 0; pass < 200'000; ++pass) {
            if (pass % 20'000 == 0) {
                screen.locate(0, 0);
                screen.print(std::to_string(pass), runtime::PrintEnd::Stay);
            }
            screen.poll();
        }
    });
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
    screen.run([&] {
        for (int pass = 0; pass < 200'000; ++pass) {
            if (pass % 20'000 == 0) {
                screen.locate(0, 0);
                screen.print(std::to_string(pass), runtime::PrintEnd::Stay);
            }
            screen.poll();
        }
    });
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

// A backend whose clock never moves cannot be waited on; a paced run on it
// still ends instead of retrying a frame for ever.
class FrozenClock final : public runtime::Backend {
public:
    void present(runtime::RgbFrame const&) override { ++presents; }
    void pump_events(runtime::Host&) override {}
    void beep() override {}
    std::int64_t wall_now_us() override { return 0; }
    void sleep_until_us(std::int64_t) override {}
    void report_fatal(std::string_view) override {}
    int presents = 0;
};

TEST(FramePacing, paced_run_on_a_clock_that_never_moves_still_ends) {
    FrozenClock backend;
    Screen screen(backend);
    auto const status = screen.run([&] {
        for (int pass = 0; pass < 100'000; ++pass) {
            screen.poll();
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_GT(backend.presents, 0);
}

}  // namespace
