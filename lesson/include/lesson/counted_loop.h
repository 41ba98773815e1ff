#pragma once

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

// A counted loop with an empty body: a busy wait of one poll per pass.
inline void counted_wait(runtime::Screen& screen, runtime::Single& counter, double start,
                         double limit,
                         std::source_location where = std::source_location::current()) {
    counted_loop(
        screen, counter, start, limit, 1, [] {}, where);
}

}  // namespace lesson
