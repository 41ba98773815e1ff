#pragma once

// Seeds worked out backwards from the random generator, for tests that need
// a particular figure or a run that continues another's random sequence.

#include <cstdint>

#include "core/random.h"

namespace test {

// The inverse of an odd number modulo 2^32, by Newton's iteration.
constexpr std::uint32_t inverse_of(std::uint32_t odd) {
    std::uint32_t inverse = odd;
    for (int i = 0; i < 5; ++i) {
        inverse *= 2u - odd * inverse;
    }
    return inverse;
}

// The seeding's mix run backwards: each xor-shift and each odd multiplier is
// undone in turn.
constexpr std::uint32_t unmix(std::uint32_t value) {
    value ^= value >> 16;
    value *= inverse_of(0xC2B2AE35u);
    value ^= (value >> 13) ^ (value >> 26);
    value *= inverse_of(0x85EBCA6Bu);
    value ^= value >> 16;
    return value;
}

static_assert(unmix(runtime::Random::mix(12345u)) == 12345u);

}  // namespace test
