/*
 * Checks that storing into a Single rounds to float and that overflow or NaN throws Fault.
 */
#include "runtime/single.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/fault.h"

namespace {

using runtime::Fault;
using runtime::Single;

TEST(Single, stores_round_to_single_precision_and_overflow_faults) {
    Single const tenth = 0.1;
    EXPECT_EQ(tenth.value(), 0.1f);
    // 51 * 15 / 400 + 0.1 worked out in double, with 0.1 as a single constant.
    double const lower = Single(51) * 15 / 400 + 0.1f;
    EXPECT_GT(lower, 2.0);
    EXPECT_EQ(Single(lower).value(), static_cast<float>(lower));
    EXPECT_THROW(Single{1e39}, Fault);
    EXPECT_THROW(Single{std::nan("")}, Fault);
    EXPECT_EQ(Single(3.4028234e38).value(), 3.4028234e38f);
}

}  // namespace
