// The program's random numbers, and the seeds the tests work out backwards
// from them (random_seeds.h): a change to the generator shows here first,
// rather than as figures in the lesson tests that are not what they claim.

#include "core/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "random_seeds.h"

namespace {

TEST(Random, a_worked_out_seed_gives_the_first_draw_it_was_worked_out_for) {
    for (std::uint32_t const k : {0u, 1u, 5592405u, 11184811u, 16777215u}) {
        runtime::Random random;
        random.seed(test::seed_for_first_draw(k));
        EXPECT_EQ(random.next(), static_cast<float>(k) / 16777216.0f) << k;
    }
}

TEST(Random, a_worked_out_seed_continues_another_seeds_sequence) {
    runtime::Random long_run;
    long_run.seed(7);
    std::vector<float> draws;
    for (int i = 0; i < 6; ++i) {
        draws.push_back(long_run.next());
    }
    for (int const done : {0, 1, 4}) {
        runtime::Random fresh;
        fresh.seed(test::seed_after_draws(7, done));
        for (int i = done; i < 6; ++i) {
            EXPECT_EQ(fresh.next(), draws[static_cast<std::size_t>(i)]) << done << " " << i;
        }
    }
}

TEST(Random, draws_lie_in_the_unit_interval_and_one_seed_gives_one_sequence) {
    runtime::Random first;
    runtime::Random second;
    first.seed(12345);
    second.seed(12345);
    for (int i = 0; i < 1000; ++i) {
        auto const draw = first.next();
        ASSERT_GE(draw, 0.0f);
        ASSERT_LT(draw, 1.0f);
        ASSERT_EQ(second.next(), draw);
    }
}

}  // namespace
