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

// Whether a counter of this value advances by 1 exactly: a whole number
// below 2^24 in magnitude (above it, float steps of 1 round).
inline bool steps_exactly(runtime::Single value) {
    constexpr float Exact = 16777216.0f;
    auto const v = value.value();
    return std::trunc(v) == v && std::abs(v) < Exact;
}

// A counted loop with an empty body: a busy wait of one poll per pass.
// While the counter and the limit are whole numbers below 2^24 every sum is
// exact, and the passes between two due moments that cannot end the wait run
// at once, counter and clock advanced by their number. The pass that
// reaches the due moment and the one that passes the limit are stepped, so
// the service, the test of the counter after it (a trap handler may have
// changed it) and the end fall exactly where stepping puts them. Other waits
// step pass by pass.
inline void counted_wait(runtime::Screen& screen, runtime::Single& counter, double start,
                         double limit,
                         std::source_location where = std::source_location::current()) {
    runtime::Single const limit_copy = limit;
    counter = start;
    if (!steps_exactly(limit_copy)) {
        counted_loop(
            screen, counter, start, limit, 1, [] {}, where);
        return;
    }
    for (;;) {
        if (counter < limit_copy && steps_exactly(counter)) {
            // The passes up to counter == limit do not end the wait.
            auto const passes = static_cast<std::int64_t>(limit_copy - counter);
            counter = counter + static_cast<double>(screen.quiet_polls(passes, where));
        }
        counter = counter + 1;
        screen.poll(where);
        if (counter > limit_copy) {
            return;
        }
    }
}

}  // namespace lesson
