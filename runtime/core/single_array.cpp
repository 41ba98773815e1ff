/*
 * Keeps Single values in a zero-based array whose upper bound is inclusive. Reads are held to the
 * current bound, while a store past it grows the array first, up to MaxUpperBound.
 */
#include "runtime/single_array.h"

#include <algorithm>

namespace runtime {

void SingleArray::dimension(long long upper_bound) {
    if (upper_bound < 0 || upper_bound > MaxUpperBound) {
        throw Fault("array bound out of range");
    }
    m_values.assign(static_cast<std::size_t>(upper_bound) + 1, Single{});
}

Single SingleArray::get(double index) const {
    auto const at = to_integer(index, 0, upper_bound());
    return m_values[static_cast<std::size_t>(at)];
}

void SingleArray::set(double index, Single value) {
    auto const at = to_integer(index, 0, MaxUpperBound);
    if (at > upper_bound()) {
        // Doubling keeps a long run of stores linear in time.
        auto const grown = std::min(MaxUpperBound, std::max(at, 2 * std::max(upper_bound(), 1LL)));
        // With an upper bound of 10, a store at 11 raises it to 20.
        m_values.resize(static_cast<std::size_t>(grown) + 1, Single{});
    }
    m_values[static_cast<std::size_t>(at)] = value;
}

}  // namespace runtime
