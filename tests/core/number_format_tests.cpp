/*
 * Checks how format_using writes floats into the # fields of a format string. Each test hands
 * expect_all a table of formats, values and expected texts, and every row is one call whose whole
 * result is compared. Rows share no state, so they can be added or reordered freely.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using runtime::format_using;

struct FormatCase {
    std::string format;
    std::vector<float> values;
    std::string expected;
};

// EXPECT_EQ lets the later rows run after a failure. The message shows values to six decimals
// only, so 0.49999997f appears there as 0.500000.
void expect_all(std::vector<FormatCase> const& cases) {
    for (auto const& test : cases) {
        std::string values;
        for (float const value : test.values) {
            values += std::to_string(value) + " ";
        }
        EXPECT_EQ(format_using(test.format, test.values), test.expected)
            << "\"" << test.format << "\" with " << values;
    }
}

TEST(NumberFormat, fields_right_align_with_their_decimals) {
    expect_all({
        {"##.#", {2.0f}, " 2.0"},
        {"###", {15.0f}, " 15"},
        {"#", {7.0f}, "7"},
        {"##.##", {0.5f}, " 0.50"},
        {"###.#", {-12.25f}, "-12.3"},
        {"#.###", {3.14159f}, "3.142"},
        {"\u8DDD\u96E2\u3092\u5165\u529B\u3057\u3066\u4E0B\u3055\u3044\u3002\uFF08 ##.# \uFF5E "
         "###\uFF09",
         {2.0f, 15.0f},
         "\u8DDD\u96E2\u3092\u5165\u529B\u3057\u3066\u4E0B\u3055\u3044\u3002\uFF08  2.0 \uFF5E  "
         "15\uFF09"},
    });
}

// A tie is decided by the float's exact value: 2.05f lies just below 2.05,
// 0.25f, 0.125f and 2.5f are exact ties and go away from zero (where rounding
// half to even would go the other way).
TEST(NumberFormat, rounds_the_exact_value_half_away_from_zero) {
    // 0.49999997f guards against rounding by adding 0.5 in float: that sum rounds up to 1.0 and
    // would print "1".
    expect_all({
        {"#.#", {0.25f}, "0.3"},
        {"#.#", {2.05f}, "2.0"},
        {"#.#", {0.35f}, "0.3"},
        {"#.##", {0.125f}, "0.13"},
        {"#.##", {1.005f}, "1.00"},
        {"#", {2.5f}, "3"},
        {"#", {0.5f}, "1"},
        {"#", {0.49999997f}, "0"},
        {"##", {-2.5f}, "-3"},
        {"##.#", {-0.25f}, "-0.3"},
        {"##.#", {9.96f}, "10.0"},
        {"###", {99.5f}, "100"},
    });
}

// The width is judged after rounding and includes the sign: 9.96 in "#.#" becomes 10.0, four
// characters for three places.
TEST(NumberFormat, value_too_wide_is_printed_whole_after_a_percent_sign) {
    expect_all({
        {"##", {123.0f}, "%123"},
        {"#.#", {12.34f}, "%12.3"},
        {"#.#", {9.96f}, "%10.0"},
        {"##", {99.5f}, "%100"},
        {"##", {-15.0f}, "%-15"},
        {"#.#", {-0.5f}, "%-0.5"},
        {"#", {1e30f}, "%1000000015047466219876688855040"},
        {"[#]", {10.0f}, "[%10]"},
    });
}

// A value that rounds to zero loses its sign before the width is judged, so -0.4 fits "#" as "0".
TEST(NumberFormat, negatives_take_their_sign_inside_the_width) {
    expect_all({
        {"##.#", {-1.5f}, "-1.5"},
        {"###", {-15.0f}, "-15"},
        {"####", {-15.0f}, " -15"},
        {"#", {-0.4f}, "0"},
        {"##.#", {-0.04f}, " 0.0"},
        {"#.#", {-0.0f}, "0.0"},
        {"#", {-0.0f}, "0"},
    });
}

// The percent sign comes even where the word would fit, as "inf" would in "####". Infinity keeps
// its sign, NaN does not.
TEST(NumberFormat, non_finite_values_print_as_markers) {
    float const infinity = std::numeric_limits<float>::infinity();
    expect_all({
        {"####", {infinity}, "%inf"},
        {"#", {-infinity}, "%-inf"},
        {"##.#", {std::numeric_limits<float>::quiet_NaN()}, "%nan"},
        {"##.#", {-std::numeric_limits<float>::quiet_NaN()}, "%nan"},
    });
}

// A point belongs to a field only between # signs, so "#.#.#" is a field "#.#", a literal point
// and a field "#". Output stops at the first field without a value; surplus values are ignored.
TEST(NumberFormat, field_boundaries_and_value_pairing) {
    expect_all({
        {"#.#.#", {1.25f, 2.0f}, "1.3.2"},
        {"##.", {5.0f}, " 5."},
        {".##", {5.0f}, ". 5"},
        {"x=## y=##", {1.0f}, "x= 1 y="},
        {"x=##", {1.0f, 2.0f}, "x= 1"},
        {"no fields", {1.0f}, "no fields"},
        {"", {1.0f}, ""},
        {"##", {}, ""},
        {"##/##", {1.0f, 2.0f}, " 1/ 2"},
        {"\xFF##\xE3", {3.0f}, "\xFF 3\xE3"},
    });
}

// The smallest denormal, 2^-149, has exactly 149 decimals, so the last 11 of the 160 are zeros.
TEST(NumberFormat, long_fields_keep_exact_digits) {
    std::string const format = "#." + std::string(160, '#');
    std::string const expected = "0." + std::string(44, '0') +
                                 "14012984643248170709237295832899161312802619418765157717570682838"
                                 "897910826858606014866381883621215820312500000000000";
    EXPECT_EQ(format_using(format, std::vector<float>{std::numeric_limits<float>::denorm_min()}),
              expected);
    // The largest float has 39 digits, which leaves six blanks in 45 places.
    EXPECT_EQ(
        format_using(std::string(45, '#'), std::vector<float>{std::numeric_limits<float>::max()}),
        "      340282346638528859811704183484516925440");
}

}  // namespace
