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

// The generator's step, state * Multiplier + Increment, and its inverse.
constexpr std::uint32_t Multiplier = 1664525u;
constexpr std::uint32_t Increment = 1013904223u;

constexpr std::uint32_t step(std::uint32_t state) { return state * Multiplier + Increment; }
constexpr std::uint32_t step_back(std::uint32_t state) {
    return (state - Increment) * inverse_of(Multiplier);
}

static_assert(step_back(step(12345u)) == 12345u);

// The seed whose first random draw is k / 2^24 (k below 2^24): the state
// after the first step holds k in its top 24 bits.
constexpr std::uint32_t seed_for_first_draw(std::uint32_t k) { return unmix(step_back(k << 8)); }

// The seed with which a fresh run's random numbers continue where a run
// seeded with `seed` stands after `draws` draws: the generator's state is
// mix(seed), stepped once per draw, so the seed wanted is the inverse mix of
// the stepped state.
constexpr std::uint32_t seed_after_draws(std::uint32_t seed, int draws) {
    auto state = runtime::Random::mix(seed);
    for (int i = 0; i < draws; ++i) {
        state = step(state);
    }
    return unmix(state);
}

}  // namespace test
