#pragma once

#include <cstdint>

namespace runtime {

// The program's random numbers: a 32-bit linear congruential generator
// (state = state * 1664525 + 1013904223 mod 2^32), whose top 24 bits give
// the value (state >> 8) / 2^24 as an exact single-precision number in
// [0, 1). Seeding sets the state to mix(seed), the 32-bit finaliser of
// MurmurHash3: one seed always gives one sequence, every state is reached by
// exactly one seed, and the few seeds the clock offers (0 to 59) start far
// apart, so neighbouring seconds do not give nearly the same first figure.
class Random {
public:
    static constexpr std::uint32_t mix(std::uint32_t value) {
        value ^= value >> 16;
        value *= 0x85EBCA6Bu;
        value ^= value >> 13;
        value *= 0xC2B2AE35u;
        value ^= value >> 16;
        return value;
    }

    void seed(std::uint32_t seed) { m_state = mix(seed); }
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t m_state = 0;
};

}  // namespace runtime
