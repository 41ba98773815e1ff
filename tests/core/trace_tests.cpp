/*
 * Checks that a Trace writes each event as one line of JSON, with the time in seconds first, then
 * the event name and its fields. The texts are escaped so that an event stays on one line for
 * every reader. A stream buffer that records its pieces shows how the lines are handed over and
 * what follows a failed write.
 */
#include "runtime/trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// The microseconds 1'234'567 appear as 1.234567. The float 0.1f is written as 0.1, without the
// further digits it would show as a double. A Trace made without a stream accepts writes and drops
// them.
TEST(Trace, writes_json_lines_with_exact_singles_and_escaped_texts) {
    std::ostringstream out;
    runtime::Trace trace(&out);
    trace.write(
        1'234'567, "stage",
        {{"stage", "two-point"}, {"AX", 0.1f}, {"n", std::int64_t{3}}, {"key", "\"\\\x01"}});
    EXPECT_EQ(out.str(),
              "{\"t\":1.234567,\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":0.1,\"n\":3,"
              "\"key\":\"\\\"\\\\\\u0001\"}\n");
    runtime::Trace silent;
    silent.write(0, "beep");
    EXPECT_FALSE(silent.enabled());
}

// The characters that some readers take for a line end are escaped; their
// neighbours in UTF-8, and other characters, are not.
TEST(Trace, escapes_the_characters_that_readers_take_for_line_ends) {
    struct Case {
        std::string text;
        std::string json;
    };
    std::vector<Case> const cases = {
        {"\xe2\x80\xa8", "\\u2028"},
        {"a\xe2\x80\xa9z", "a\\u2029z"},
        {"\xc2\x85", "\\u0085"},
        {"\xe2\x80\xa8\xe2\x80\xa9\xc2\x85", "\\u2028\\u2029\\u0085"},
        {"\xe2\x80\xa7\xe2\x80\xaa\xc2\x84\xc2\xa0", "\xe2\x80\xa7\xe2\x80\xaa\xc2\x84\xc2\xa0"},
        {"\xe2\x80", "\xe2\x80"},
        {"２点", "２点"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        std::ostringstream out;
        runtime::Trace trace(&out);
        trace.write(0, "key", {{"key", c.text}});
        EXPECT_EQ(out.str(), "{\"t\":0.000000,\"event\":\"key\",\"key\":\"" + c.json + "\"}\n");
    }
}

// A stream without a buffer that records each piece it is handed, and fails
// from the given piece on.
class Pieces final : public std::streambuf {
public:
    explicit Pieces(std::size_t fail_from) : m_fail_from(fail_from) {}
    std::vector<std::string> pieces;

protected:
    std::streamsize xsputn(char const* data, std::streamsize size) override {
        // Returning fewer characters than asked for is how a stream buffer reports failure; the
        // ostream then sets its bad state.
        if (pieces.size() >= m_fail_from) {
            return 0;
        }
        pieces.emplace_back(data, static_cast<std::size_t>(size));
        return size;
    }
    // With no buffer set, single characters arrive here, and each is recorded as a piece of its
    // own. A line written bit by bit would therefore show up as several pieces.
    int_type overflow(int_type c) override {
        char const one = traits_type::to_char_type(c);
        return xsputn(&one, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::size_t m_fail_from;
};

// Two lines are accepted and the third fails, which turns the trace off; the fourth write is then
// ignored. Exactly two pieces prove that each line, its line end included, went over in one call.
TEST(Trace, hands_each_line_over_whole_and_stops_at_a_failed_write) {
    Pieces pieces(2);
    std::ostream out(&pieces);
    runtime::Trace trace(&out);
    trace.write(0, "key", {{"key", "1"}});
    trace.write(16'667, "beep");
    EXPECT_TRUE(trace.enabled());
    trace.write(33'333, "beep");
    EXPECT_FALSE(trace.enabled()) << "the third line failed";
    trace.write(50'000, "beep");
    ASSERT_EQ(pieces.pieces.size(), 2u);
    EXPECT_EQ(pieces.pieces[0], "{\"t\":0.000000,\"event\":\"key\",\"key\":\"1\"}\n");
    EXPECT_EQ(pieces.pieces[1], "{\"t\":0.016667,\"event\":\"beep\"}\n");
}

}  // namespace
