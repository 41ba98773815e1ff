#pragma once

#include <cstdint>

namespace runtime {

// The program's random numbers: a 32-bit linear congruential generator
// (state = state * 1664525 + 1013904223 mod 2^32), whose top 24 bits give
// the value state / 2^24 as an exact single-precision number in [0, 1).
// Seeding sets the state to the seed, so one seed always gives one sequence.
class Random {
public:
    void seed(std::uint32_t seed) { m_state = seed; }
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t m_state = 0;
};

}  // namespace runtime
