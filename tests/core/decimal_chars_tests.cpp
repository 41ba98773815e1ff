/*
 * Checks three conversions between numbers and text: the shortest text, the text with a given
 * count of decimals, and the reading of a decimal. Tables of chosen cases go through small helpers
 * that turn a call into a string, or compare the error, the end and the value of a reading. Where
 * the standard library has floating-point charconv, seeded random sweeps also hold the results
 * against std::to_chars and std::from_chars; elsewhere the tables stand alone.
 */
#include "runtime/decimal_chars.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

template <typename Number>
std::string shortest(Number value) {
    std::array<char, 64> buffer{};
    auto const result =
        runtime::shortest_to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    EXPECT_EQ(result.ec, std::errc{});
    return std::string(buffer.data(), result.ptr);
}

std::string fixed(double value, int precision) {
    // Enough for the longest text asked for: a sign, 309 whole digits, the point and 1099 decimals
    // make 1410.
    std::vector<char> buffer(2000);
    auto const result =
        runtime::fixed_to_chars(buffer.data(), buffer.data() + buffer.size(), value, precision);
    EXPECT_EQ(result.ec, std::errc{});
    return std::string(buffer.data(), result.ptr);
}

template <typename Number>
struct ShortestCase {
    Number value;
    std::string_view expected;
};

template <typename Number>
void expect_shortest_texts(std::vector<ShortestCase<Number>> const& cases) {
    for (auto const& test : cases) {
        EXPECT_EQ(shortest(test.value), test.expected) << std::hexfloat << test.value;
    }
}

using FloatLimits = std::numeric_limits<float>;
using DoubleLimits = std::numeric_limits<double>;

// Fixed or scientific, whichever is shorter, fixed on a tie ("10000" against
// "1e+04"); a whole number shows the value's own digits.
TEST(DecimalChars, shortest_text_takes_the_shorter_notation) {
    // 1e5f takes five characters as "1e+05" against six for "100000", while 0.001f takes five
    // either way and stays fixed. 123456789.0f is held as 123456792, whose nine digits beat the 13
    // characters of "1.2345679e+08".
    expect_shortest_texts<float>({
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {-118.374275f, "-118.374275"},
        {1e4f, "10000"},
        {1e5f, "1e+05"},
        {0.001f, "0.001"},
        {0.0001f, "1e-04"},
        {1e-5f, "1e-05"},
        {12345678.0f, "12345678"},
        {123456789.0f, "123456792"},
        {1.2345679e11f, "123456790528"},
        {100000000.0f, "1e+08"},
        {FloatLimits::max(), "3.4028235e+38"},
        {FloatLimits::min(), "1.1754944e-38"},
        {FloatLimits::denorm_min(), "1e-45"},
        {FloatLimits::infinity(), "inf"},
        {-FloatLimits::infinity(), "-inf"},
        {FloatLimits::quiet_NaN(), "nan"},
        {-FloatLimits::quiet_NaN(), "-nan"},
        // Powers of two, whose nearest decimal of the shortest length does
        // not read back: the one beside it does.
        {0x1p90f, "1.2379401e+27"},
        {0x1p87f, "1.5474251e+26"},
        {0x1p-96f, "1.2621775e-29"},
    });
    // 0.1f widened to a double keeps the float's value, so it takes 17 digits to name it.
    // 9007199254740993 is 2^53 + 1, which no double holds; the literal itself is already
    // 9007199254740992.
    expect_shortest_texts<double>({
        {0.3, "0.3"},
        {0.1f, "0.10000000149011612"},
        {1e16, "1e+16"},
        {1.5e-7, "1.5e-07"},
        {1e21, "1e+21"},
        {123456789012345680.0, "123456789012345680"},
        {9007199254740993.0, "9007199254740992"},
        {DoubleLimits::max(), "1.7976931348623157e+308"},
        {DoubleLimits::min(), "2.2250738585072014e-308"},
        {DoubleLimits::denorm_min(), "5e-324"},
        {0x1p-1000, "9.332636185032189e-302"},
        {-DoubleLimits::infinity(), "-inf"},
    });
}

// The text "-118.374275" has 11 characters, so 13 are enough and 10 are not. On failure the
// returned pointer is the end of the buffer given, as with std::to_chars.
TEST(DecimalChars, writing_reports_a_buffer_too_small) {
    std::array<char, 13> buffer{};
    auto const fits = runtime::shortest_to_chars(buffer.data(), buffer.data() + 13, -118.374275f);
    EXPECT_EQ(fits.ec, std::errc{});
    EXPECT_EQ(std::string(buffer.data(), fits.ptr), "-118.374275");
    char* const end = buffer.data() + 10;
    auto const too_small = runtime::shortest_to_chars(buffer.data(), end, -118.374275f);
    EXPECT_EQ(too_small.ec, std::errc::value_too_large);
    EXPECT_EQ(too_small.ptr, end);
    EXPECT_EQ(
        runtime::shortest_to_chars(buffer.data(), buffer.data() + 2, -FloatLimits::infinity()).ec,
        std::errc::value_too_large);
    // Four characters for "1.25" into three, then 1002 for 0.5 with 1000 decimals into 13.
    EXPECT_EQ(runtime::fixed_to_chars(buffer.data(), buffer.data() + 3, 1.25, 2).ec,
              std::errc::value_too_large);
    EXPECT_EQ(runtime::fixed_to_chars(buffer.data(), buffer.data() + 13, 0.5, 1000).ec,
              std::errc::value_too_large);
}

// A fixed text can run past a thousand characters, so a case gives its length and how it starts
// and ends. An empty ends matches any text.
struct FixedCase {
    double value;
    int precision;
    std::size_t length;
    std::string_view starts;
    std::string_view ends;
};

// The exact binary value is rounded, to even on an exact tie, at any
// precision; the digits go on as far as the precision asks, past the 767
// significant digits a double can have.
TEST(DecimalChars, fixed_text_rounds_the_exact_value) {
    // 0.25 is an exact tie and goes to the even 0.2; 0.35 is held slightly below its decimal, so
    // it gives 0.3 without being a tie. A precision of -1 gives six decimals. The smallest double
    // needs 1074 decimals; at 1073 its last 5 is a tie, so ...5625 becomes ...562, while three
    // times that double, ending in ...6875, goes up to ...688.
    std::vector<FixedCase> const cases = {
        {0.25, 1, 3, "0.2", ""},
        {0.35, 1, 3, "0.3", ""},
        {2.5, 0, 1, "2", ""},
        {3.5, 0, 1, "4", ""},
        {0.1, 30, 32, "0.100000000000000005551115123126", ""},
        {1e22, 0, 23, "10000000000000000000000", ""},
        {-1e-300, 2, 5, "-0.00", ""},
        {-0.0, 3, 6, "-0.000", ""},
        {1.5, -1, 8, "1.500000", ""},
        {DoubleLimits::infinity(), 2, 3, "inf", ""},
        {-DoubleLimits::quiet_NaN(), 2, 4, "-nan", ""},
        {0.5, 1000, 1002, "0.5000", "0000"},
        {1e300, 500, 802, "1000000000000000052504760255204420248704", "0000"},
        {DoubleLimits::max(), 460, 770, "1797693134862315708145274237317043567980", "0000"},
        {DoubleLimits::denorm_min(), 1074, 1076, "0.0000", "538682506419718265533447265625"},
        {DoubleLimits::denorm_min(), 1073, 1075, "0.0000", "53868250641971826553344726562"},
        {3 * DoubleLimits::denorm_min(), 1073, 1075, "0.0000", "261604751925915479660034179688"},
        {-DoubleLimits::denorm_min(), 800, 803, "-0.0000", "379026810710749170333222684475"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hexfloat << test.value << " to " << test.precision << " decimals");
        auto const text = fixed(test.value, test.precision);
        EXPECT_EQ(text.size(), test.length);
        EXPECT_TRUE(text.starts_with(test.starts)) << text.substr(0, 60);
        EXPECT_TRUE(text.ends_with(test.ends))
            << text.substr(text.size() - std::min<std::size_t>(text.size(), 60));
    }
}

template <typename Number>
struct ParseCase {
    std::string text;
    std::errc error;
    std::size_t length;  // of the decimal read
    Number value;        // 7 where the value is left as it was
};

// Compared as bytes because == takes -0.0 and 0.0 for equal, and the sign of "-0" has to survive.
template <typename Number>
auto bytes_of(Number value) {
    return std::bit_cast<std::array<unsigned char, sizeof(Number)>>(value);
}

template <typename Number>
void expect_parses(std::vector<ParseCase<Number>> const& cases) {
    for (auto const& test : cases) {
        SCOPED_TRACE("\"" + test.text.substr(0, 40) + "\"");
        // A preset that the failing cases expect to find untouched.
        Number value = 7;
        auto const result = runtime::decimal_from_chars(test.text.data(),
                                                        test.text.data() + test.text.size(), value);
        EXPECT_EQ(result.ec, test.error);
        EXPECT_EQ(result.ptr - test.text.data(), static_cast<std::ptrdiff_t>(test.length));
        EXPECT_EQ(bytes_of(value), bytes_of(test.value)) << std::hexfloat << value;
    }
}

// The final 1 is far too small to move the value off 1, but it has to be read past for the end to
// be right.
std::string const LongOne = "1." + std::string(100000, '0') + "1";
// 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218. The 1 after 5000 zeros
// puts the text just above the tie, so it rounds up.
std::string const LongTie = "16777217." + std::string(5000, '0') + "1";

TEST(DecimalChars, reads_decimals_and_only_decimals) {
    constexpr auto Ok = std::errc{};
    constexpr auto Invalid = std::errc::invalid_argument;
    // The longest start that forms a decimal is read: "1e+" gives 1 and stops before the e, and
    // "0x10" gives the 0. A leading plus or space is refused, and so are inf and nan, though
    // shortest_to_chars writes those two.
    expect_parses<float>({
        {"1.5", Ok, 3, 1.5f},   {"-0", Ok, 2, -0.0f},        {".5", Ok, 2, 0.5f},
        {"5.", Ok, 2, 5.0f},    {"2.5E+3x", Ok, 6, 2500.0f}, {"1e", Ok, 1, 1.0f},
        {"1e+", Ok, 1, 1.0f},   {"1.5e-", Ok, 3, 1.5f},      {"1,5", Ok, 1, 1.0f},
        {"0x10", Ok, 1, 0.0f},  {"inf", Invalid, 0, 7},      {"-inf", Invalid, 0, 7},
        {"nan", Invalid, 0, 7}, {"infinity", Invalid, 0, 7}, {"+1", Invalid, 0, 7},
        {" 1", Invalid, 0, 7},  {"", Invalid, 0, 7},         {"-", Invalid, 0, 7},
        {".", Invalid, 0, 7},   {"-.", Invalid, 0, 7},       {"e5", Invalid, 0, 7},
    });
}

// Ties go to even, however far the digit that breaks them lies; beyond the
// range, and where a non-zero decimal would read as zero, the value is kept.
TEST(DecimalChars, reads_correctly_rounded_values_within_the_range) {
    constexpr auto Ok = std::errc{};
    constexpr auto OutOfRange = std::errc::result_out_of_range;
    // The largest float is about 3.40282347e38, and a text less than half a step above it rounds
    // back to it: 3.40282356e38 does, 3.40282357e38 does not. Half the smallest float is about
    // 7.006e-46, so 7.1e-46 rounds up to it and 7e-46 would read as zero. Zero digits give zero
    // whatever the exponent, and 500 zeros with e501 cancel out to 1.
    expect_parses<float>({
        {"16777217", Ok, 8, 16777216.0f},
        {LongTie, Ok, LongTie.size(), 16777218.0f},
        {LongOne, Ok, LongOne.size(), 1.0f},
        {"3.4028235e38", Ok, 12, FloatLimits::max()},
        {"3.40282356e38", Ok, 13, FloatLimits::max()},
        {"3.40282357e38", OutOfRange, 13, 7},
        {"-1e39", OutOfRange, 5, 7},
        {"1.17549435e-38", Ok, 14, FloatLimits::min()},
        {"1e-45", Ok, 5, FloatLimits::denorm_min()},
        {"7.1e-46", Ok, 7, FloatLimits::denorm_min()},
        {"7e-46", OutOfRange, 5, 7},
        {"-1e-50", OutOfRange, 6, 7},
        {"0e99999999999999999999", Ok, 22, 0.0f},
        {"-0.000e-99999", Ok, 13, -0.0f},
        {"1e99999999999999999999", OutOfRange, 22, 7},
        {"1e-99999999999999999999", OutOfRange, 23, 7},
        {"0." + std::string(500, '0') + "1e501", Ok, 507, 1.0f},
    });
    // 2^53 + 1 is a tie and goes to the even 9007199254740992. Half the smallest double is about
    // 2.47032822920623272e-324, between the two texts that differ in the last digit.
    expect_parses<double>({
        {"0.1", Ok, 3, 0.1},
        {"9007199254740993", Ok, 16, 9007199254740992.0},
        {"1.7976931348623157e308", Ok, 22, DoubleLimits::max()},
        {"1.7976931348623159e308", OutOfRange, 22, 7},
        {"4.9e-324", Ok, 8, DoubleLimits::denorm_min()},
        {"2.4703282292062328e-324", Ok, 23, DoubleLimits::denorm_min()},
        {"2.4703282292062327e-324", OutOfRange, 23, 7},
        {"1e309", OutOfRange, 5, 7},
        {LongOne, Ok, LongOne.size(), 1.0},
    });
}

#if defined(__cpp_lib_to_chars)

// Where the standard library has floating-point charconv, the wrappers give
// what it gives, on a seeded sweep of bit patterns and of texts.
template <typename Number, typename Bits>
void expect_standard_shortest_texts(std::uint64_t count) {
    // A fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(20240601);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Bits is as wide as Number, as bit_cast requires; random bit patterns spread over the
        // exponents and can give subnormals and NaNs too.
        auto const value = std::bit_cast<Number>(static_cast<Bits>(random()));
        std::array<char, 64> expected{};
        auto const standard =
            std::to_chars(expected.data(), expected.data() + expected.size(), value);
        ASSERT_EQ(shortest(value), std::string(expected.data(), standard.ptr))
            << std::hexfloat << value;
    }
}

TEST(DecimalChars, shortest_texts_are_the_standard_library_s) {
    expect_standard_shortest_texts<float, std::uint32_t>(100000);
    expect_standard_shortest_texts<double, std::uint64_t>(100000);
}

TEST(DecimalChars, fixed_texts_are_the_standard_library_s) {
    std::mt19937_64 random(4242);
    std::vector<char> expected(2000);
    for (int i = 0; i < 3000; ++i) {
        auto const value = std::bit_cast<double>(random());
        // 0 to 1099, past the 1074 decimals that the smallest double needs to be exact.
        int const precision = static_cast<int>(random() % 1100);
        auto const standard = std::to_chars(expected.data(), expected.data() + expected.size(),
                                            value, std::chars_format::fixed, precision);
        ASSERT_EQ(fixed(value, precision), std::string(expected.data(), standard.ptr))
            << std::hexfloat << value << " to " << precision << " decimals";
    }
}

// The text read as a Number, as the standard library reads it: the same
// error, the same end of the decimal, the same bits.
template <typename Number, typename Bits>
void expect_read_as_the_standard_library_reads_it(std::string const& text) {
    // Both start from the same preset, so a value written by one side alone on an error shows up.
    Number value = 7;
    Number standard_value = 7;
    auto const* const first = text.data();
    auto const* const last = text.data() + text.size();
    auto const result = runtime::decimal_from_chars(first, last, value);
    auto const standard = std::from_chars(first, last, standard_value);
    ASSERT_EQ(result.ec, standard.ec);
    ASSERT_EQ(result.ptr, standard.ptr);
    ASSERT_EQ(std::bit_cast<Bits>(value), std::bit_cast<Bits>(standard_value));
}

TEST(DecimalChars, decimals_read_as_the_standard_library_reads_them) {
    std::mt19937_64 random(31337);
    for (int i = 0; i < 100000; ++i) {
        // Builds an optional minus, up to 24 digits, an optional point with up to 24 more and an
        // optional exponent. The digits may be missing, so texts such as "-" or "." also test the
        // refusals.
        std::string text = random() % 3 == 0 ? "-" : "";
        auto const digits = [&](std::uint64_t count) {
            for (std::uint64_t k = 0; k < count; ++k) {
                text.push_back(static_cast<char>('0' + random() % 10));
            }
        };
        digits(random() % 25);
        if (random() % 2 == 0) {
            text += '.';
            digits(random() % 25);
        }
        if (random() % 2 == 0) {
            // -400 to 399 reaches past both ends of a double's range, so out of range results are
            // compared as well.
            text += "e" + std::to_string(static_cast<int>(random() % 800) - 400);
        }
        SCOPED_TRACE(text);
        // The inner parentheses keep the comma between the template arguments from splitting the
        // macro's argument. The wrapper ends the test at the first text that differs, as an ASSERT
        // in the helper leaves the helper alone.
        ASSERT_NO_FATAL_FAILURE(
            (expect_read_as_the_standard_library_reads_it<float, std::uint32_t>(text)));
        ASSERT_NO_FATAL_FAILURE(
            (expect_read_as_the_standard_library_reads_it<double, std::uint64_t>(text)));
    }
}

#endif

}  // namespace
