/*
 * Checks the text helpers: lengths count characters, not UTF-8 bytes, and excessive or negative
 * counts and non-numeric text are accepted without a fault.
 */
#include "runtime/text_functions.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFunctions, right_val_and_space) {
    EXPECT_EQ(runtime::right_text("12:34:56", 2), "56");
    EXPECT_EQ(runtime::right_text("あいう", 2), "いう");
    EXPECT_EQ(runtime::right_text("ab", 5), "ab");
    EXPECT_EQ(runtime::text_value("07"), 7.0);
    EXPECT_EQ(runtime::text_value("xy"), 0.0);
    EXPECT_EQ(runtime::spaces(3), "   ");
    EXPECT_EQ(runtime::spaces(-2), "");
}

}  // namespace
