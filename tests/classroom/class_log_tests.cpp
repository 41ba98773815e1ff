/*
 * Checks the text form of a class log: one event a line, with the class time put in front of the
 * pupil's own fields. Lines are written and parsed back, malformed ones are matched with their
 * exact messages, and whole logs are read with blank and broken lines among them.
 */
#include "classroom/class_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using classroom::class_log_line;
using classroom::parse_class_log_line;
using classroom::read_class_log;

// The object without its opening brace, so that a test can put "{" or a time field before it. Its
// field order and spacing are those the writer gives, as the lines are compared as text.
constexpr char const* Event =
    "\"device\":\"tab-0123456789\",\"seq\":2,\"event\":\"point\",\"index\":1,\"value\":56}";

classroom::PupilEvent an_event() {
    return *classroom::parse_pupil_event(std::string("{") + Event).event;
}

TEST(ClassLog, writes_the_canonical_line_with_the_class_time_first) {
    // Microseconds become seconds with six decimals: 12345678 gives 12.345678, and 5 is padded to
    // 0.000005.
    EXPECT_EQ(class_log_line(an_event(), 12'345'678), std::string("{\"t\":12.345678,") + Event);
    EXPECT_EQ(class_log_line(an_event(), 5), std::string("{\"t\":0.000005,") + Event);
    auto const parsed = parse_class_log_line(class_log_line(an_event(), 12'345'678));
    ASSERT_TRUE(parsed.event) << parsed.error;
    EXPECT_EQ(*parsed.event, an_event());
    EXPECT_EQ(parsed.class_us, 12'345'678);
}

TEST(ClassLog, refuses_lines_that_the_log_does_not_write) {
    // A time with nothing after it is refused as a bad time even with six decimals; the last case
    // has a good time and fails on the event's own fields.
    struct Bad {
        std::string line;
        std::string error;
    } const bad[] = {
        {std::string("{") + Event, "no \"t\" first"},
        {std::string("{\"t\":1.5,") + Event, "\"t\" is not seconds with six decimals"},
        {std::string("{\"t\":-1.000000,") + Event, "\"t\" is not seconds with six decimals"},
        {std::string("{\"t\":1,") + Event, "\"t\" is not seconds with six decimals"},
        {std::string("{\"t\":1.0000001,") + Event, "\"t\" is not seconds with six decimals"},
        {"{\"t\":1.000000}", "\"t\" is not seconds with six decimals"},
        {"{\"t\":1.000000,\"device\":\"tab-0123456789\",\"seq\":2}", "no \"event\""},
    };
    for (auto const& [line, error] : bad) {
        SCOPED_TRACE(line);
        auto const parsed = parse_class_log_line(line);
        EXPECT_FALSE(parsed.event);
        EXPECT_EQ(parsed.error, error);
    }
}

TEST(ClassLog, reads_a_log_and_names_the_first_bad_line) {
    auto const good = class_log_line(an_event(), 1);
    // The blank line is skipped and the last line needs no newline. The same event three times
    // counts as three, so reading does not weed out repeated numbers.
    auto const log = read_class_log(good + "\n\n" + good + "\n" + good);
    EXPECT_EQ(log.error, "");
    EXPECT_EQ(log.events.size(), 3u);

    auto const broken = read_class_log(good + "\n" + good + "\n{\"t\":1}\n" + good + "\n");
    // Lines are counted from 1. One bad line empties the whole result, the two good events before
    // it included.
    EXPECT_EQ(broken.error, "3: \"t\" is not seconds with six decimals");
    EXPECT_TRUE(broken.events.empty());
    EXPECT_TRUE(read_class_log("").events.empty());
}

}  // namespace
