/*
 * Checks the number conversions in runtime::c_library against the standard library's from_chars
 * and to_chars, which serve as the reference. A pair of helpers runs the same input through both
 * sides and brings the results into one comparable form. Parsing is compared by error, characters
 * consumed and the bits of the value, and writing by the text produced. The inputs are hand-picked
 * edge cases, plus a seeded sweep of random bit patterns for the shortest form, so a failure can
 * be repeated.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "core/float_chars.h"

namespace {

// The C library's stand-ins are what the web build uses; here, where the
// standard library has floating-point charconv, they must agree with it.

template <typename Number>
struct Parsed {
    std::errc error;
    std::ptrdiff_t length;
    // Stays at the 7 the parse helpers start with when from_chars fails, so a parser that writes
    // to its output on an error is caught.
    Number value;
};

template <typename Number>
Parsed<Number> standard_parse(std::string_view text) {
    Number value = 7;
    auto const result = std::from_chars(text.data(), text.data() + text.size(), value);
    return {result.ec, result.ptr - text.data(), value};
}

template <typename Number>
Parsed<Number> c_library_parse(std::string_view text) {
    Number value = 7;
    auto const result =
        runtime::c_library::decimal_from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer becomes an offset, so the comparison is about how much was read: "1e+" gives
    // 1, because an exponent without digits is not part of the number.
    return {result.ec, result.ptr - text.data(), value};
}

template <typename Number>
void expect_same_parse(std::string_view text) {
    SCOPED_TRACE(std::string(text));
    auto const expected = standard_parse<Number>(text);
    auto const actual = c_library_parse<Number>(text);
    EXPECT_EQ(actual.error, expected.error);
    EXPECT_EQ(actual.length, expected.length);
    using Bytes = std::array<unsigned char, sizeof(Number)>;
    // Comparing bytes tells -0 from 0, which == would call equal.
    EXPECT_EQ(std::bit_cast<Bytes>(actual.value), std::bit_cast<Bytes>(expected.value));
}

// Several entries sit on a boundary. 16777217 is 2^24 + 1, halfway between two floats, and rounds
// to the even 16777216; 3.4028235e38 still rounds to the largest float, while 3.4028236e38 is out
// of range. Others stop early ("0x10" reads one character) or must be refused although strtod
// would take them ("+1", " 1").
constexpr std::string_view Decimals[] = {
    "0",
    "-0",
    "0.1",
    "-3.14159",
    "1.570795",
    "12",
    "8.",
    ".5",
    "007",
    "123456789",
    "16777217",
    "0.30000001192092896",
    "3.4028235e38",
    "3.4028236e38",
    "1e39",
    "-1e39",
    "1.17549435e-38",
    "1e-40",
    "1e-46",
    "1e-50",
    "1.7976931348623157e308",
    "1e309",
    "4.9e-324",
    "1e-330",
    "2.5E+3",
    "2.5e-3",
    "1e",
    "1e+",
    "1.5e-",
    "1.e5",
    "3x",
    "0x10",
    "1,5",
    "",
    "-",
    ".",
    "-.",
    "e5",
    "+1",
    " 1",
    "abc",
    "inf",
    "nan",
};

TEST(FloatChars, c_library_reads_decimals_as_the_standard_library_does) {
    for (auto const text : Decimals) {
        if (text == "inf" || text == "nan") {
            // from_chars reads these; the callers pass decimals only, and the
            // stand-in refuses them.
            EXPECT_EQ(c_library_parse<float>(text).error, std::errc::invalid_argument);
            continue;
        }
        expect_same_parse<float>(text);
        expect_same_parse<double>(text);
    }
}

template <typename Number>
std::string standard_shortest(Number value) {
    std::array<char, 64> buffer{};
    auto const result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

template <typename Number>
std::string c_library_shortest(Number value) {
    std::array<char, 64> buffer{};
    auto const result =
        runtime::c_library::shortest_to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // EXPECT, since ASSERT returns without a value and does not compile in a function that returns
    // a string.
    EXPECT_EQ(result.ec, std::errc{});
    return std::string(buffer.data(), result.ptr);
}

// Bits must be an unsigned type as wide as Number, or the bit_cast in the sweep does not compile.
template <typename Number, typename Bits>
void expect_same_shortest_texts(std::uint64_t sweep_count) {
    auto check = [](Number value) {
        if (!std::isnan(value)) {
            // A failed ASSERT leaves the lambda only, so the remaining values are still checked.
            // The hexfloat output names the exact value.
            ASSERT_EQ(c_library_shortest(value), standard_shortest(value))
                << std::hexfloat << value;
        }
    };
    for (auto const value :
         {Number(0), -Number(0), Number(1), Number(0.1), Number(-118.374275), Number(452.37146),
          Number(100000000), Number(123456), Number(1e-5), std::numeric_limits<Number>::max(),
          std::numeric_limits<Number>::min(), std::numeric_limits<Number>::denorm_min(),
          std::numeric_limits<Number>::infinity(), -std::numeric_limits<Number>::infinity()}) {
        check(value);
    }
    // Powers of two, where the values that read back do not lie evenly
    // around the value.
    for (int exponent = std::numeric_limits<Number>::min_exponent - 1;
         exponent < std::numeric_limits<Number>::max_exponent; ++exponent) {
        // For float the exponents run from -126, the smallest normal number, to 127. The neighbour
        // below 2^-126 is the largest subnormal.
        check(std::ldexp(Number(1), exponent));
        check(std::nextafter(std::ldexp(Number(1), exponent), Number(0)));
    }
    std::mt19937_64 random(20240601);
    for (std::uint64_t i = 0; i < sweep_count; ++i) {
        // Random bits, unlike random numbers from a range, spread over all exponents and both
        // signs; for float the cast keeps the low 32 bits.
        check(std::bit_cast<Number>(static_cast<Bits>(random())));
    }
}

TEST(FloatChars, c_library_writes_the_shortest_texts_of_the_standard_library) {
    expect_same_shortest_texts<float, std::uint32_t>(20000);
    expect_same_shortest_texts<double, std::uint64_t>(20000);
}

TEST(FloatChars, c_library_writes_fixed_notation_as_the_standard_library_does) {
    // Rounding must follow the exact binary value: 2.5 is a true tie and gives "2" at precision 0,
    // while 0.15 is stored slightly below 0.15 and gives "0.1" at precision 1. The 512-character
    // buffers leave room for 149 decimals after the 21 digits of 1e20.
    for (auto const value : {0.0, 0.05, 0.15, 2.5, 118.374275, 1e-30, 1.4e-45, 99.95, 1e20}) {
        for (int const precision : {0, 1, 149}) {
            SCOPED_TRACE(value);
            SCOPED_TRACE(precision);
            std::array<char, 512> expected{};
            std::array<char, 512> actual{};
            auto const standard = std::to_chars(expected.data(), expected.data() + expected.size(),
                                                value, std::chars_format::fixed, precision);
            auto const stand_in = runtime::c_library::fixed_to_chars(
                actual.data(), actual.data() + actual.size(), value, precision);
            EXPECT_EQ(std::string(actual.data(), stand_in.ptr),
                      std::string(expected.data(), standard.ptr));
        }
    }
}

// Three characters hold neither "1234.5", which needs six, nor "1.25", which needs four.
TEST(FloatChars, c_library_reports_a_buffer_too_small) {
    std::array<char, 3> buffer{};
    EXPECT_EQ(
        runtime::c_library::shortest_to_chars(buffer.data(), buffer.data() + buffer.size(), 1234.5f)
            .ec,
        std::errc::value_too_large);
    EXPECT_EQ(
        runtime::c_library::fixed_to_chars(buffer.data(), buffer.data() + buffer.size(), 1.25, 2)
            .ec,
        std::errc::value_too_large);
}

}  // namespace
