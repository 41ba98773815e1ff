#pragma once

// A backend for tests of the core: it records what the core asks of it, keeps
// a wall clock that only moves when the core sleeps (or, with clock_moves
// false, never: a clock that cannot be waited on), and feeds keys in bundles,
// one bundle each time the program waits for the keyboard with an empty queue.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/backend.h"

namespace test {

class FakeBackend final : public runtime::Backend {
public:
    void present(runtime::RgbFrame const&) override { ++presents; }
    bool shows_frames() const override { return showing; }
    void pump_events(runtime::Host& host) override {
        ++pumps;
        if (on_pump) {
            on_pump(host);
        }
        if (host.waiting_for_keyboard() && host.key_queue_empty()) {
            if (bundles.empty()) {
                host.request_stop(runtime::StopReason::Script);
                return;
            }
            auto const bundle = bundles.front();
            bundles.pop_front();
            for (auto const key : bundle) {
                host.press(key);
            }
        }
    }
    void beep() override { ++beeps; }
    std::int64_t wall_now_us() override { return wall_us; }
    void sleep_until_us(std::int64_t deadline_us) override {
        sleeps.push_back(deadline_us);
        if (clock_moves) {
            wall_us = deadline_us;
        }
        if (on_sleep) {
            on_sleep();
        }
    }
    void report_fatal(std::string_view message) override { fatal_messages.emplace_back(message); }

    bool showing = true;
    bool clock_moves = true;
    std::deque<std::u32string> bundles;
    std::function<void(runtime::Host&)> on_pump;
    std::function<void()> on_sleep;  // after the clock moved, e.g. to step it back
    int presents = 0;
    int pumps = 0;
    int beeps = 0;
    std::int64_t wall_us = 5'000'000;
    std::vector<std::int64_t> sleeps;
    std::vector<std::string> fatal_messages;
};

}  // namespace test
