#pragma once

// A backend on a simulated wall clock that moves only when the core sleeps,
// for the tests of how the core sleeps. Input comes at chosen wall times,
// which the test's backend tells through next_input_us: a sleep towards a
// deadline ends at input that comes first (at once, as a real wait does,
// for input that is already there). With `can_wait`, a wait for an event
// moves the clock to the next input, as a window blocked in its event wait
// or a page asleep with no timer would wake for it; without, the backend
// cannot wait so, and the core sleeps frame by frame.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/backend.h"

namespace test {

class WallClockBackend : public runtime::Backend {
public:
    explicit WallClockBackend(bool can_wait) : m_can_wait(can_wait) {}

    void present(runtime::RgbFrame const&) override { shown.push_back(wall_us); }
    void beep() override {}
    std::int64_t wall_now_us() override { return wall_us; }
    void sleep_until_us(std::int64_t deadline_us) override {
        ++sleeps;
        if (auto const next = next_input_us(); next && *next < deadline_us) {
            wall_us = std::max(wall_us, *next);
            return;
        }
        wall_us = std::max(wall_us, deadline_us);
    }
    bool wakes_for_events() const override { return m_can_wait; }
    void wait_for_event() override {
        ++waits;
        before_waiting();
        if (auto const next = next_input_us()) {
            wall_us = std::max(wall_us, *next);
        }
    }
    void report_fatal(std::string_view) override {}

    std::int64_t wall_us = 0;
    int sleeps = 0;
    int waits = 0;
    // The wall times at which pictures were shown.
    std::vector<std::int64_t> shown;

protected:
    // The wall time of the next input not yet handed over; none when all is.
    virtual std::optional<std::int64_t> next_input_us() const = 0;
    // Called at each wait for an event, before the clock moves.
    virtual void before_waiting() {}

private:
    bool m_can_wait;
};

}  // namespace test
