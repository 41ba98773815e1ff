/*
 * Checks how SingleArray treats its indexes: they are rounded first, a store past the bound grows
 * the array, and a bad index throws Fault.
 */
#include "runtime/single_array.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/fault.h"

namespace {

using runtime::Fault;
using runtime::SingleArray;

TEST(SingleArray, stores_within_and_grows_past_its_bound) {
    SingleArray points(30);
    points.set(30, 5);
    EXPECT_EQ(points.get(30), 5.0);
    points.set(31, 7);  // a 31st point grows the array
    EXPECT_GE(points.upper_bound(), 31);
    EXPECT_EQ(points.get(31), 7.0);
    EXPECT_EQ(points.get(30), 5.0);
    points.set(1.4, 2);  // an index is rounded
    EXPECT_EQ(points.get(1), 2.0);
}

// Rounding takes -0.6 to -1, which is outside. A read at 200 faults because reads do not grow the
// array, and a store faults once past MaxUpperBound.
TEST(SingleArray, indexes_outside_never_reach_memory) {
    SingleArray points(30);
    EXPECT_THROW(points.set(-1, 1), Fault);
    EXPECT_THROW(points.get(-0.6), Fault);
    EXPECT_THROW(points.get(200), Fault);
    EXPECT_THROW(points.set(1e30, 1), Fault);
    EXPECT_THROW(points.set(std::nan(""), 1), Fault);
    EXPECT_THROW(points.set(SingleArray::MaxUpperBound + 1.0, 1), Fault);
}

}  // namespace
