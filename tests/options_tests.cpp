/*
 * Checks how command-line arguments become app::Options. Each test passes a list to parse and
 * looks at the two halves of the result: an error text, empty on success, and the options. The
 * tests cover both ways to attach a value, the defaults, and the edges of the accepted ranges.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/options.h"

namespace {

// The list starts with the first option; there is no program name in front.
app::ParsedOptions parse(std::vector<char const*> arguments) {
    return app::parse_options(arguments);
}

TEST(Options, reads_every_option_in_both_spellings) {
    auto const parsed =
        parse({"--headless", "--seed", "42", "--keys=1{Enter}", "--shot", "a.png", "--text=t.txt",
               "--trace", "t.jsonl", "--max-seconds", "2.5", "--speed=4", "--scale", "3",
               "--fullscreen", "--mute", "--fit", "whole"});
    // Checked first, because the option values below mean little once parsing has failed.
    ASSERT_EQ(parsed.error, "");
    auto const& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.keys, "1{Enter}");
    EXPECT_EQ(o.shot_path, "a.png");
    EXPECT_EQ(o.text_path, "t.txt");
    EXPECT_EQ(o.trace_path, "t.jsonl");
    EXPECT_EQ(o.max_seconds, 2.5);
    EXPECT_EQ(o.speed, 4);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.fit, runtime::FitMode::Whole);
    EXPECT_EQ(parse({"--fit=sharp"}).options.fit, runtime::FitMode::Sharp);
}

// A limit is counted in whole microseconds; one that rounds to none would
// mean no limit at all, so it is refused with the option's range.
TEST(Options, a_time_limit_is_at_least_a_microsecond) {
    // Half a microsecond, 0.0000005, rounds up to one and is accepted; 1e-9 is a thousandth of one
    // and rounds to none. The upper limit itself is allowed.
    for (auto const* seconds : {"0.000001", "0.0000005", "10000000"}) {
        EXPECT_EQ(parse({"--max-seconds", seconds}).error, "") << seconds;
    }
    EXPECT_EQ(parse({"--max-seconds", "1e-9"}).error,
              "invalid value for --max-seconds: \"1e-9\" (a number of seconds from 0.000001 to "
              "10000000)");
}

TEST(Options, defaults_leave_the_seed_to_the_clock) {
    auto const parsed = parse({});
    EXPECT_EQ(parsed.error, "");
    // An absent seed is kept distinct from a seed of 0.
    EXPECT_FALSE(parsed.options.seed.has_value());
    EXPECT_EQ(parsed.options.max_seconds, 3600);
    EXPECT_FALSE(parsed.options.headless);
    EXPECT_EQ(parsed.options.fit, runtime::FitMode::Sharp);
}

TEST(Options, rejects_unknown_options_and_bad_values) {
    // 4294967296 is 2 to the power 32, one more than 32 unsigned bits hold. Names of fit modes are
    // case-sensitive, a switch such as --headless takes no value, and a missing or empty value is
    // an error too.
    std::vector<std::vector<char const*>> const bad = {
        {"--bogus"},
        {"--seed"},
        {"--seed", "-1"},
        {"--seed", "4294967296"},
        {"--seed", "12x"},
        {"--scale", "0"},
        {"--scale", "17"},
        {"--fit"},
        {"--fit", "Sharp"},
        {"--fit", ""},
        {"--fit=smooth"},
        {"--speed", "0"},
        {"--speed", "nan"},
        {"--max-seconds", "0"},
        {"--max-seconds", "inf"},
        {"--max-seconds", "-1"},
        {"--max-seconds", "1e-9"},
        {"--max-seconds", "0.00000049"},
        {"--max-seconds", "10000000.5"},
        {"--headless=1"},
        {"--shot", ""},
        {"-x"},
        {"positional"},
    };
    for (auto const& arguments : bad) {
        EXPECT_NE(parse(arguments).error, "") << arguments[0];
    }
}

}  // namespace
