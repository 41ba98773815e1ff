#pragma once

#include <cmath>
#include <cstdint>
#include <source_location>

#include "runtime/screen.h"
#include "runtime/single.h"

namespace lesson {

// A counted loop: the counter starts at `start`, the limit and step are
// copied once as single-precision values, the body runs once before the first
// test, and after each pass the counter advances by the step (rounded to
// single precision, so a fractional step accumulates as it does in a
// variable) and the loop's closing statement polls. The loop goes on while
// the counter has not passed the limit, and leaves it one step past.
template <typename Body>
void counted_loop(runtime::Screen& screen, runtime::Single& counter, double start, double limit,
                  double step, Body&& body,
                  std::source_location where = std::source_location::current()) {
    runtime::Single const limit_copy = limit;
    runtime::Single const step_copy = step;
    counter = start;
    for (;;) {
        body();
        counter = counter + step_copy;
        screen.poll(where);
        auto const passed = step_copy >= 0 ? counter > limit_copy : counter < limit_copy;
        if (passed) {
            return;
        }
    }
}

// How many passes of a wait from `counter` (step 1) neither pass `limit` nor
// round: while both are whole numbers below 2^24 in magnitude, every sum is
// exact, and the passes from counter + 1 up to the limit go on. Otherwise
// none, and the wait steps.
inline std::int64_t exact_passes_before_limit(runtime::Single counter, runtime::Single limit) {
    constexpr double Exact = 16777216.0;  // 2^24: above it, float steps of 1 round
    double const from = counter;
    double const to = limit;
    auto const whole_and_exact = [](double value) {
        return std::trunc(value) == value && std::abs(value) < Exact;
    };
    if (!whole_and_exact(from) || !whole_and_exact(to) || to <= from) {
        return 0;
    }
    return static_cast<std::int64_t>(to - from);
}

// A counted loop with an empty body: a busy wait of one poll per pass. The
// passes between two due moments that cannot end it run at once, counter
// and clock advanced by their number; the pass that reaches the due moment
// and the one that passes the limit are stepped, so the service, the test
// of the counter after it (a trap handler may have changed it) and the end
// fall exactly where stepping puts them.
inline void counted_wait(runtime::Screen& screen, runtime::Single& counter, double start,
                         double limit,
                         std::source_location where = std::source_location::current()) {
    runtime::Single const limit_copy = limit;
    counter = start;
    for (;;) {
        if (auto const passes = exact_passes_before_limit(counter, limit_copy); passes > 0) {
            auto const ran = screen.quiet_polls(passes, where);
            counter = counter + static_cast<double>(ran);
        }
        counter = counter + 1;
        screen.poll(where);
        if (counter > limit_copy) {
            return;
        }
    }
}

}  // namespace lesson
