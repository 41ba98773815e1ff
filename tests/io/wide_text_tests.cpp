/*
 * Checks the conversions between UTF-8 and UTF-16 with tables of named cases. Well-formed text
 * goes through both functions. Malformed UTF-8 goes only through to_utf16 and lone surrogates only
 * through to_utf8, because a replacement character no longer tells what it stood for.
 */
#include "wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtime::io::to_utf16;
using runtime::io::to_utf8;

constexpr char16_t Bad = u'\uFFFD';

struct TextCase {
    char const* name;
    std::string utf8;
    std::u16string utf16;
};

// Well-formed text, which converts both ways: the edges of one unit and of
// surrogate pairs, and a nul inside, which is text like any other.
TEST(WideText, well_formed_text_converts_both_ways) {
    // The explicit length 7 keeps what follows the nul; built from the pointer alone, the string
    // would end after "a". Literals are split before "b" because a hex escape takes in every hex
    // digit after it.
    std::vector<TextCase> const cases = {
        {"empty", "", u""},
        {"a path with a nul inside", std::string("a\0b.png", 7), std::u16string(u"a\0b.png", 7)},
        {"the picture's Japanese name", "軌跡-20270101-000000.png", u"軌跡-20270101-000000.png"},
        {"the last of one unit", "\xEF\xBF\xBF", u"\uFFFF"},
        {"the first of a pair", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {"a pair between text",
         "a\xF0\xA0\x80\x8B"
         "b",
         {u'a', 0xD840, 0xDC0B, u'b'}},
        {"the last of a pair", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_utf16(c.utf8), c.utf16);
        EXPECT_EQ(to_utf8(c.utf16), c.utf8);
    }
}

// The count of replacements matters. A0 may not follow ED, so each byte of ED A0 80 is replaced by
// itself, while F0 A0 80 is a valid beginning and gives one replacement in all.
TEST(WideText, malformed_utf8_becomes_replacement_characters) {
    std::vector<TextCase> const cases = {
        {"a byte that never starts a sequence",
         "a\xFF"
         "b",
         {u'a', Bad, u'b'}},
        {"a sequence cut short",
         "\xE8\xBB"
         "a",
         {Bad, u'a'}},
        {"an encoded surrogate", "\xED\xA0\x80", {Bad, Bad, Bad}},
        {"a four-byte sequence cut short at the end", "\xF0\xA0\x80", {Bad}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_utf16(c.utf8), c.utf16);
    }
}

// A high surrogate must not use up the unit after it: in D840 D841 DC00 the first is replaced and
// the other two still pair, giving U+20400, or F0 A0 90 80.
TEST(WideText, lone_surrogates_become_replacement_characters) {
    std::string const Replacement = "\xEF\xBF\xBD";
    std::vector<TextCase> const cases = {
        {"a high one before text", "1" + Replacement + "2", {u'1', 0xD840, u'2'}},
        {"a high one at the end", "a" + Replacement, {u'a', 0xD840}},
        {"a low one alone", Replacement + "a", {0xDC0B, u'a'}},
        {"a pair in the wrong order", Replacement + Replacement, {0xDC0B, 0xD840}},
        {"two high ones, then a low one",
         Replacement + "\xF0\xA0\x90\x80",
         {0xD840, 0xD841, 0xDC00}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_utf8(c.utf16), c.utf8);
    }
}

}  // namespace
