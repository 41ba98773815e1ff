/*
 * Pins down how command lines are parsed and how the help text is laid out. The parsing tests hand
 * a list of arguments to the parser and look at the result, which carries the options and an error
 * message; an empty message means that the line was taken. The help tests hold the text against
 * the options table itself, so an option added to the table is checked without being named here.
 * The last test runs the page's smaller parser beside the command line's and expects equal
 * messages from both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

// The list begins with the first option; no program name goes before it.
app::ParsedOptions parse(std::vector<char const*> arguments) {
    return app::parse_options(arguments);
}

TEST(Options, reads_every_option_in_both_spellings) {
    auto const parsed =
        parse({"--headless", "--seed", "42", "--keys=1{Enter}", "--shot", "a.png", "--text=t.txt",
               "--trace", "t.jsonl", "--max-seconds", "2.5", "--speed=4", "--scale", "3",
               "--fullscreen", "--mute", "--fit", "whole"});
    // Stops the test here on an error, since the fields checked below would then tell nothing
    // more.
    ASSERT_EQ(parsed.error, "");
    auto const& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.keys, "1{Enter}");
    EXPECT_EQ(o.shot_path, "a.png");
    EXPECT_EQ(o.text_path, "t.txt");
    EXPECT_EQ(o.trace_path, "t.jsonl");
    // Comparing doubles with EXPECT_EQ is exact; it holds here because 2.5 has an exact binary
    // form.
    EXPECT_EQ(o.max_seconds, 2.5);
    EXPECT_EQ(o.speed, 4);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.mute);
    EXPECT_EQ(o.fit, runtime::FitMode::Whole);
    EXPECT_EQ(parse({"--fit=sharp"}).options.fit, runtime::FitMode::Sharp);
    EXPECT_EQ(parse({"--keys-file", "k.txt"}).options.keys_file, "k.txt");
    // The parser keeps the dash as it was given; it is the name that stands for standard input.
    EXPECT_EQ(parse({"--keys-file=-"}).options.keys_file, "-");

    // Ports 1 and 65535, here and below, are the two ends of the accepted range; 0 and 65536 are
    // refused in the test of the messages.
    auto const class_window = parse({"--class", "--port", "1", "--address=192.0.2.7", "--class-log",
                                     "c.log", "--seed", "9", "--fullscreen"});
    ASSERT_EQ(class_window.error, "");
    EXPECT_TRUE(class_window.options.class_window);
    EXPECT_EQ(class_window.options.port, 1);
    EXPECT_EQ(class_window.options.address, "192.0.2.7");
    EXPECT_EQ(class_window.options.class_log_path, "c.log");
    EXPECT_EQ(parse({"--class", "--port=65535"}).options.port, 65535);
    // The field stays empty instead of holding the default, so a port that was given can be told
    // from one that was not.
    EXPECT_FALSE(parse({"--class"}).options.port) << "8000 when not given";
    // The brackets stay part of the stored address.
    EXPECT_EQ(parse({"--class", "--address", "[::1]"}).options.address, "[::1]");
    // The two lengths stand on either side of the limit of 253 characters. They are named strings
    // because parse takes bare pointers, which must stay valid during the call.
    auto const longest = std::string(253, 'a');
    auto const too_long = std::string(254, 'a');
    EXPECT_EQ(parse({"--class", "--address", longest.c_str()}).error, "");
    EXPECT_NE(parse({"--class", "--address", too_long.c_str()}).error, "");
    auto const replay = parse({"--headless", "--seed", "7", "--class-replay=c.log", "--keys", "2"});
    ASSERT_EQ(replay.error, "");
    EXPECT_EQ(replay.options.class_replay_path, "c.log");
}

// A limit is counted in whole microseconds; one that rounds to none would
// mean no limit at all, so it is refused with the option's range.
TEST(Options, a_time_limit_is_at_least_a_microsecond) {
    // 0.0000005 s is half a microsecond and still rounds up to one, so it is taken although the
    // message gives 0.000001 as the lowest value. 0.00000049 s rounds to none and is among the
    // refused values further down. 10000000 is itself still allowed.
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
    // An empty optional, not 0, marks a missing seed, because 0 is a seed the user may ask for.
    EXPECT_FALSE(parsed.options.seed.has_value());
    EXPECT_EQ(parsed.options.max_seconds, 3600);
    EXPECT_FALSE(parsed.options.headless);
    EXPECT_EQ(parsed.options.fit, runtime::FitMode::Sharp);
}

TEST(Options, rejects_unknown_options_and_bad_values) {
    // Several values lie just past a bound: 4294967296 is one more than 32 bits hold, and 17 is
    // one more than the largest scale. "nan" needs a case of its own because each ordering
    // comparison with it is false, so a check for "too small or too large" alone would let it
    // pass. "12x" shows that the whole value must be a number, not just its beginning.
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
    // Asks only that there is a message; the exact wording is the next test's matter.
    for (auto const& arguments : bad) {
        EXPECT_NE(parse(arguments).error, "") << arguments[0];
    }
}

// What the messages say, which the user reads after "locus: ".
TEST(Options, errors_name_the_option_and_what_its_value_may_be) {
    struct Case {
        std::vector<char const*> arguments;
        char const* error;
    };
    // An empty value after "=" counts as given, so "--trace=" is an invalid value, while "--seed"
    // at the end of the line needs one. An unknown option is named without its "=1". --help does
    // not end the reading: the --keys without a value after it is still reported. The two
    // --class-replay cases each leave out one of the two options it needs, first --headless, then
    // --seed.
    Case const cases[] = {
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"--seed"}, "option --seed needs a value"},
        {{"--mute=yes"}, "option --mute takes no value"},
        {{"--seed", "-1"},
         "invalid value for --seed: \"-1\" (a whole number from 0 to 4294967295)"},
        {{"--scale=17"}, "invalid value for --scale: \"17\" (a whole number from 1 to 16)"},
        {{"--fit", "Sharp"}, "invalid value for --fit: \"Sharp\" (sharp or whole)"},
        {{"--speed", "1001"}, "invalid value for --speed: \"1001\" (a number from 0.01 to 1000)"},
        {{"--record-scale", "0"},
         "invalid value for --record-scale: \"0\" (a whole number from 1 to 16)"},
        {{"--trace="}, "invalid value for --trace: \"\" (a file name)"},
        {{"--record", "x.png"},
         "invalid value for --record: \"x.png\" (a file name for a GIF, not of another picture "
         "format)"},
        {{"--shot=x.gif"},
         "invalid value for --shot: \"x.gif\" (a file name for a PNG picture, not of another "
         "picture format)"},
        {{"--help", "--headless", "--keys"}, "option --keys needs a value"},
        {{"--keys-file="},
         "invalid value for --keys-file: \"\" (a file name, or - for standard input)"},
        {{"--keys", "1", "--keys-file", "k.txt"},
         "options --keys and --keys-file cannot both be given"},
        {{"--class", "--port", "0"},
         "invalid value for --port: \"0\" (a whole number from 1 to 65535)"},
        {{"--class", "--port=65536"},
         "invalid value for --port: \"65536\" (a whole number from 1 to 65535)"},
        {{"--class", "--port", "80a"},
         "invalid value for --port: \"80a\" (a whole number from 1 to 65535)"},
        {{"--class", "--address="},
         "invalid value for --address: \"\" (an address or host name of at most 253 "
         "characters)"},
        {{"--class", "--address", "a/b"},
         "invalid value for --address: \"a/b\" (an address or host name of at most 253 "
         "characters)"},
        {{"--class", "--address", "host?x=1"},
         "invalid value for --address: \"host?x=1\" (an address or host name of at most 253 "
         "characters)"},
        {{"--class-log="}, "invalid value for --class-log: \"\" (a file name)"},
        {{"--port", "8000"}, "options --port, --address and --class-log need --class"},
        {{"--class-log", "c.log"}, "options --port, --address and --class-log need --class"},
        {{"--class", "--headless"},
         "option --class opens a window: it takes neither --headless nor --class-replay"},
        {{"--class-replay", "c.log", "--seed", "1"},
         "option --class-replay needs --headless and the class's --seed"},
        {{"--headless", "--class-replay", "c.log"},
         "option --class-replay needs --headless and the class's --seed"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(parse(c.arguments).error, c.error) << c.arguments[0];
    }
    EXPECT_TRUE(parse({"-h"}).options.help);
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_EQ(parse({"--keys="}).error, "") << "no keys at all is a script too";
}

// A picture's name may not say another picture format than the one written,
// in any case; a name without a picture's extension is any name.
TEST(Options, outputs_named_for_another_picture_format_are_refused) {
    struct Case {
        char const* option;
        char const* name;
        bool taken;
    };
    // Only what follows the last dot counts: "a.gif.png" is a PNG name and "a.png.gif" a GIF name.
    // A bare "gif" has no dot, so it has no extension and is taken.
    Case const cases[] = {
        {"--shot", "a.png", true},       {"--shot", "A.PNG", true},
        {"--shot", "a.gif", false},      {"--shot", "a.JPEG", false},
        {"--shot", "/dev/stdout", true}, {"--shot", "notes.txt", true},
        {"--shot", "gif", true},         {"--record", "a.gif", true},
        {"--record", "a.Gif", true},     {"--record", "a.png", false},
        {"--record", "a.webp", false},   {"--record", "a.gif.png", false},
        {"--record", "a.png.gif", true}, {"--record", "-", true},
    };
    for (auto const& c : cases) {
        // Neither option needs --headless to be parsed, so an error here can only be about the
        // name.
        auto const parsed = parse({c.option, c.name});
        EXPECT_EQ(parsed.error.empty(), c.taken)
            << c.option << ' ' << c.name << ": " << parsed.error;
    }
}

// The help of a build that cannot record GIF files offers no recording.
TEST(Options, the_help_lists_recording_only_where_the_build_records) {
    EXPECT_NE(app::usage_text(true).find("--record FILE.gif"), std::string::npos);
    EXPECT_NE(app::usage_text(true).find("{record on}"), std::string::npos);
    auto const without = app::usage_text(false);
    // Searches for the bare word, so it covers the options, the key script's items and any mention
    // in the running text at once.
    EXPECT_EQ(without.find("record"), std::string::npos) << without;
    EXPECT_NE(without.find("--shot FILE.png"), std::string::npos);
    EXPECT_NE(without.find("--version"), std::string::npos);
}

// The help is made from the options table: every option but -h (which
// --help stands for), in the table's order, on a line of its own with its
// value's name and its help from the 20th column on (after one space where
// the two are longer); further lines of help at that column, and no line
// wider than a terminal.
TEST(Options, the_help_shows_each_option_of_the_table_in_order_and_in_its_columns) {
    auto const help = app::usage_text(true);
    // Where the last option's line was found. Each search starts from there, so an option that
    // stands earlier in the help than in the table is not found and fails the test.
    std::string::size_type after = 0;
    for (auto const& usage : app::option_usages()) {
        if (usage.name == "-h") {
            continue;
        }
        auto head = "  " + std::string(usage.name);
        if (!usage.value_name.empty()) {
            head += " " + std::string(usage.value_name);
        }
        // The newline ties the match to the start of a line, and the space after the head keeps
        // "--class" from matching the line of "--class-log".
        auto const line_at = help.find("\n" + head + " ", after);
        ASSERT_NE(line_at, std::string::npos) << head << " in\n" << help;
        auto const line = help.substr(line_at + 1, help.find('\n', line_at + 1) - line_at - 1);
        // Counted from 0. "  --shot FILE.png" has 17 characters, so its help is padded to column
        // 20; a head of 19 just reaches it with one space, and one of 24 pushes its help to 25.
        // The explicit type is needed because std::max cannot deduce one from a size and an int.
        auto const column = std::max<std::size_t>(head.size() + 1, 20);
        EXPECT_EQ(line.find_first_not_of(' ', head.size()), column) << line;
        // One past the newline, so that the next search cannot match this same line again.
        after = line_at + 1;
    }
    std::istringstream lines(help);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 80u) << line;
        // An indented line that does not start an option continues the help of one; lines without
        // the indent are held to the width alone.
        if (line.starts_with("  ") && !line.starts_with("  -")) {
            EXPECT_EQ(line.find_first_not_of(' '), 20u) << line;
        }
    }
}

app::ParsedOptions parse_page(std::vector<char const*> arguments) {
    return app::parse_page_options(arguments);
}

// The page gives a few of the command line's options (page.js), read by the
// same rules: the same values, ranges and messages, and nothing else.
TEST(Options, the_page_takes_its_few_options_by_the_command_lines_rules) {
    auto const parsed = parse_page({"--seed", "7", "--speed", "0.5", "--mute", "--trace", "page"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.seed, 7u);
    EXPECT_EQ(parsed.options.speed, 0.5);
    EXPECT_TRUE(parsed.options.mute);
    EXPECT_EQ(parsed.options.trace_path, "page");

    std::vector<std::vector<char const*>> const shared = {{"--seed", "4294967296"},
                                                          {"--seed"},
                                                          {"--speed", "0.001"},
                                                          {"--speed", "nan"},
                                                          {"--mute=1"}};
    for (auto const& arguments : shared) {
        auto const error = parse_page(arguments).error;
        // Without this check, two empty messages would count as equal below and a value taken by
        // both parsers would pass.
        EXPECT_NE(error, "") << arguments[0];
        EXPECT_EQ(error, parse(arguments).error) << arguments[0];
    }
    // The command line knows all of these, but the page's parser must call them unknown. The
    // message is about the option and not the "1" after it, whether or not the option takes a
    // value on the command line.
    for (auto const* option : {"--headless", "--scale", "--fullscreen", "--keys", "--help"}) {
        EXPECT_EQ(parse_page({option, "1"}).error, std::string("unknown option ") + option);
    }
}

}  // namespace
