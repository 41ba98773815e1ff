#pragma once

#include <cstddef>
#include <vector>

#include "runtime/single.h"

namespace runtime {

// An array of single-precision values with indexes 0 to an upper bound. An
// index is a program value rounded to a whole number. Reading outside the
// bounds is a fault. Storing past the upper bound grows the array to take the
// index, up to MaxUpperBound; a negative index or one beyond that is a fault.
// No index ever reaches memory outside the array.
class SingleArray {
public:
    static constexpr long long MaxUpperBound = 1 << 20;

    SingleArray() = default;
    explicit SingleArray(long long upper_bound) { dimension(upper_bound); }

    // Creates the array afresh with all entries 0.
    void dimension(long long upper_bound);

    long long upper_bound() const { return static_cast<long long>(m_values.size()) - 1; }
    Single get(double index) const;
    void set(double index, Single value);

private:
    std::vector<Single> m_values;
};

}  // namespace runtime
