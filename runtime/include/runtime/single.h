#pragma once

#include <cmath>

#include "runtime/fault.h"

namespace runtime {

// A program variable: a single-precision value. Arithmetic on it is done in
// double (it converts to double implicitly), and a result is rounded to single
// precision when it is stored. A result that is not a number or does not fit
// single precision is a floating-point fault, not a silent infinity.
class Single {
public:
    constexpr Single() = default;
    Single(double value) : m_value(round_to_single(value)) {}  // NOLINT: stores round implicitly

    constexpr operator double() const { return m_value; }  // NOLINT: expressions widen implicitly
    constexpr float value() const { return m_value; }

    static float round_to_single(double value) {
        if (std::isnan(value)) {
            throw Fault("floating-point fault: not a number");
        }
        // IEEE conversion: a value beyond the largest float becomes infinity,
        // which is the overflow fault.
        auto const stored = static_cast<float>(value);
        if (std::isinf(stored)) {
            throw Fault("floating-point fault: overflow");
        }
        return stored;
    }

private:
    float m_value = 0;
};

// INT: the largest whole number not above the value.
inline double int_floor(double value) { return std::floor(value); }

}  // namespace runtime
