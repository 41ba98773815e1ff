/*
 * Checks two readers of numbers in text. parse_number takes the whole text or refuses it with an
 * empty optional, while text_value reads a number at the front and gives 0 when there is none.
 * Tables of input and expected result run through expect_all for the first and through a loop of
 * their own for the second.
 */
#include "core/number_parse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using runtime::parse_number;
using runtime::text_value;

struct ParseCase {
    std::string input;
    std::optional<float> expected;
};

void expect_all(std::vector<ParseCase> const& cases) {
    for (auto const& test : cases) {
        std::optional<float> const result = parse_number(test.input);
        // ASSERT leaves expect_all at the first mismatch, so the dereferences below find a value
        // whenever one is expected.
        ASSERT_EQ(result.has_value(), test.expected.has_value()) << "\"" << test.input << "\"";
        if (test.expected) {
            EXPECT_EQ(*result, *test.expected) << "\"" << test.input << "\"";
            // -0 == 0 holds for floats, so the comparison above cannot see the sign.
            EXPECT_FALSE(std::signbit(*result) && *result == 0)
                << "\"" << test.input << "\" gives -0";
        }
    }
}

// 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and the tie goes to the
// even one.
TEST(NumberParse, accepts_the_number_grammar) {
    expect_all({
        {"13", 13.0f},
        {"0.5", 0.5f},
        {".5", 0.5f},
        {"13.", 13.0f},
        {"+3", 3.0f},
        {"-1", -1.0f},
        {"-.25", -0.25f},
        {"1e3", 1000.0f},
        {"1E-2", 0.01f},
        {"1e+2", 100.0f},
        {"2.5e1", 25.0f},
        {".5e1", 5.0f},
        {"13.e1", 130.0f},
        {"007", 7.0f},
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"3.4028235e38", FLT_MAX},
        {"-3.4028235e38", -FLT_MAX},
        {"1.17549435e-38", FLT_MIN},
    });
}

// Both widths may mix within one number, and U+2212 counts as a minus too. The exponent's sign and
// digits may be full-width, but its letter may not: see the rejected inputs below.
TEST(NumberParse, reads_full_width_forms_as_half_width) {
    expect_all({
        {"\uFF11\uFF13", 13.0f},
        {"\uFF11\uFF0E\uFF15", 1.5f},
        {"\uFF0D\uFF11", -1.0f},
        {"\u2212\uFF11", -1.0f},
        {"\u22121", -1.0f},
        {"\uFF0B\uFF13", 3.0f},
        {"\uFF11"
         "2",
         12.0f},
        {"\uFF0E\uFF15", 0.5f},
        {"1e\uFF0D\uFF12", 0.01f},
    });
}

TEST(NumberParse, allows_blanks_around_the_number_only) {
    expect_all({
        {" 12", 12.0f},
        {"12  ", 12.0f},
        {"\u3000\uFF11\uFF12\u3000", 12.0f},
        {" \u3000 -3 \u3000", -3.0f},
        {"1 2", std::nullopt},
        {"- 1", std::nullopt},
        {"1\u30002", std::nullopt},
        {"1e 5", std::nullopt},
        {"\t1", std::nullopt},
        {"1\n", std::nullopt},
        {"\u00A01", std::nullopt},
    });
}

// With zero digits the size of the exponent must not matter, although 1e-50 is refused as too
// small.
TEST(NumberParse, zero_is_zero_however_written) {
    expect_all({
        {"0", 0.0f},
        {"-0", 0.0f},
        {"\uFF0D\uFF10", 0.0f},
        {"0e5", 0.0f},
        {"0.000", 0.0f},
        {"-.0e-99999", 0.0f},
        {"0e99999999999999999999999", 0.0f},
    });
}

// The row with a NUL gives its length, since a string built from the bare literal would end there
// and read as a valid 1.
TEST(NumberParse, rejects_what_is_not_a_number) {
    expect_all({
        {"", std::nullopt},
        {" ", std::nullopt},
        {"\u3000", std::nullopt},
        {"abc", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"\uFF0D-1", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e5", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"-.", std::nullopt},
        {".e1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e5.5", std::nullopt},
        {"1e5e5", std::nullopt},
        {"1,000", std::nullopt},
        {"12a", std::nullopt},
        {"\uFF11\uFF45\uFF15", std::nullopt},
        {"\uFF21", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
        {"\x7F", std::nullopt},
    });
}

// C0 B1 is an overlong form of the digit 1 and ED A0 80 a surrogate, which a decoder that merely
// joins the bits would let through.
TEST(NumberParse, rejects_malformed_utf8) {
    expect_all({
        {"\xFF", std::nullopt},
        {"1\xFF", std::nullopt},
        {"\xEF\xBC", std::nullopt},
        {"\xEF\xBC\x91\xEF\xBC", std::nullopt},
        {"\xC0\xB1", std::nullopt},
        {"\xE3\x80", std::nullopt},
        {"\xED\xA0\x80"
         "1",
         std::nullopt},
    });
}

TEST(NumberParse, rejects_values_that_do_not_fit_single_precision) {
    expect_all({
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"3.5e38", std::nullopt},
        {"3.40282357e38", std::nullopt},
        {"1e-50", std::nullopt},
        {"-1e-50", std::nullopt},
        {"1e-40", std::nullopt},
        {"1.1754942e-38", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {"1e-99999999999999999999", std::nullopt},
    });
}

// Neither digits nor exponent can be judged alone: 200 ones overflow by themselves, but with e-190
// they come to about 1111111111.1.
TEST(NumberParse, long_inputs_are_read_whole) {
    expect_all({
        {std::string(200, '0') + "1", 1.0f},
        {"0." + std::string(199, '0'), 0.0f},
        {std::string(200, '9'), std::nullopt},
        {"1" + std::string(38, '0'), 1e38f},
        {"0." + std::string(30, '0') + "1", 1e-31f},
        {"0." + std::string(50, '0') + "1", std::nullopt},
        {std::string(200, '1') + "e-190", 1111111111.0f},
        {"1" + std::string(199, '0') + "e-199", 1.0f},
        {std::string(200, '\xFF'), std::nullopt},
        {std::string(300, ' '), std::nullopt},
    });
}

TEST(NumberParse, text_value_reads_the_leading_number) {
    struct Case {
        std::string input;
        double expected;
    };
    // A broken exponent falls back to the number before it, so "1e" gives 1. Full-width digits are
    // not read here, unlike in parse_number. 1e39 fits a double and is kept; 1e999 does not and
    // gives 0.
    std::vector<Case> const cases = {
        {"07", 7.0},
        {" 07", 7.0},
        {"\u30007", 7.0},
        {"12abc", 12.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"1e3x", 1000.0},
        {"-2.5", -2.5},
        {"+4", 4.0},
        {".5s", 0.5},
        {"13.", 13.0},
        {"1.5.2", 1.5},
        {"0.1", 0.1},
        {"", 0.0},
        {"abc", 0.0},
        {"-", 0.0},
        {".", 0.0},
        {"--1", 0.0},
        {"x1", 0.0},
        {"\uFF11\uFF12", 0.0},
        {"\t1", 0.0},
        {"1e999", 0.0},
        {"-0", 0.0},
        {"1e39", 1e39},
        {std::string(200, '0') + "8", 8.0},
    };
    for (auto const& test : cases) {
        double const value = text_value(test.input);
        EXPECT_EQ(value, test.expected) << "\"" << test.input << "\"";
        EXPECT_FALSE(std::signbit(value) && value == 0) << "\"" << test.input << "\" gives -0";
    }
}

}  // namespace
