/*
 * Checks that one_line turns control characters into visible escapes, while backslashes and
 * multi-byte UTF-8 characters pass through unchanged.
 */
#include "runtime/one_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneLine, control_characters_are_escaped_and_everything_else_kept) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The explicit length 7 keeps the NUL and what follows it in the string.
    Case const cases[] = {
        {"plain/path.png", "plain/path.png"},
        {"a\nb", "a\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1b[2J", "\\x1B[2J"},
        {"del\x7f", "del\\x7F"},
        {"C:\\Users\\先生\\図.png", "C:\\Users\\先生\\図.png"},
        {"", ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(runtime::one_line(c.text), c.shown) << c.shown;
    }
}

}  // namespace
