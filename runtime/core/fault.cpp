/*
 * Rounds a double to a whole number within the caller's bounds, or throws Fault.
 */
#include "runtime/fault.h"

#include <cmath>

namespace runtime {

long long to_integer(double value, long long minimum, long long maximum) {
    if (!std::isfinite(value)) {
        throw Fault("value is not a number");
    }
    auto const rounded = std::nearbyint(value);
    // Tested after rounding, so 10.4 passes a maximum of 10.
    if (rounded < static_cast<double>(minimum) || rounded > static_cast<double>(maximum)) {
        throw Fault("value out of range");
    }
    return static_cast<long long>(rounded);
}

}  // namespace runtime
