#include "key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "runtime/keys.h"
#include "runtime/utf8.h"

namespace {

using runtime::headless::parse_key_script;
using runtime::headless::ScriptKey;
using runtime::headless::ScriptWait;

// An item in words, to compare lists of items.
std::string described(runtime::headless::ScriptItem const& item) {
    using namespace runtime::headless;
    if (auto const* key = std::get_if<ScriptKey>(&item)) {
        return "key " + std::to_string(static_cast<std::uint32_t>(key->key));
    }
    if (auto const* wait = std::get_if<ScriptWait>(&item)) {
        return "wait " + std::to_string(wait->duration_us);
    }
    if (auto const* shot = std::get_if<ScriptShot>(&item)) {
        return "shot " + shot->path;
    }
    if (auto const* text = std::get_if<ScriptText>(&item)) {
        return "text " + text->path;
    }
    if (auto const* record = std::get_if<ScriptRecord>(&item)) {
        return record->on ? "record on" : "record off";
    }
    return "close";
}

std::vector<std::string> described(std::vector<runtime::headless::ScriptItem> const& items) {
    std::vector<std::string> words;
    for (auto const& item : items) {
        words.push_back(described(item));
    }
    return words;
}

TEST(KeyScript, parses_characters_named_keys_and_items) {
    auto const parsed = parse_key_script(
        "1あ{Enter}{Space}{BS}{Esc}{Tab}{F1}{{{wait 0.25}{shot a.png}{text b.txt}{close}");
    ASSERT_EQ(parsed.error, "");
    auto const items = parsed.script.unpacked();
    ASSERT_EQ(items.size(), 13u);
    std::u32string keys;
    for (std::size_t i = 0; i < 9; ++i) {
        keys.push_back(std::get<ScriptKey>(items[i]).key);
    }
    EXPECT_EQ(keys, (std::u32string{U'1', U'あ', U'\r', U' ', U'\b', U'\x1b', U'\t', runtime::KeyF1,
                                    U'{'}));
    EXPECT_EQ(std::get<ScriptWait>(items[9]).duration_us, 250'000);
    EXPECT_EQ(std::get<runtime::headless::ScriptShot>(items[10]).path, "a.png");
    EXPECT_EQ(std::get<runtime::headless::ScriptText>(items[11]).path, "b.txt");
    EXPECT_TRUE(std::holds_alternative<runtime::headless::ScriptClose>(items[12]));
}

TEST(KeyScript, rejects_what_it_does_not_know) {
    for (auto const* bad :
         {"{Enter", "{enter}", "{wait}", "{wait -1}", "{wait 1e9}", "{wait nan}", "{wait 1s}",
          "{shot}", "{F2}", "{}", "{record}", "{record On}", "{record on }"}) {
        EXPECT_NE(parse_key_script(bad).error, "") << bad;
    }
}

TEST(KeyScript, record_items_say_on_or_off) {
    auto const parsed = parse_key_script("1{record on}2{record off}");
    ASSERT_EQ(parsed.error, "");
    auto const items = parsed.script.unpacked();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(std::get<runtime::headless::ScriptRecord>(items[1]).on);
    EXPECT_FALSE(std::get<runtime::headless::ScriptRecord>(items[3]).on);
}

// A script's file runs over lines: its line breaks lay it out and are no
// keys, and an item ends on its own line. On the command line a line break
// is a key like any other.
TEST(KeyScript, a_file_s_line_breaks_only_lay_it_out) {
    using runtime::headless::ScriptLayout;
    auto const keys_of = [](std::string_view text, ScriptLayout layout) {
        auto const parsed = parse_key_script(text, layout);
        EXPECT_EQ(parsed.error, "") << text;
        std::u32string keys;
        for (auto const item : parsed.script) {
            keys.push_back(std::holds_alternative<ScriptKey>(item) ? std::get<ScriptKey>(item).key
                                                                   : U'*');
        }
        return keys;
    };
    EXPECT_EQ(keys_of("1\n2\r\n{Enter}\n\n{wait 1}\r3\n", ScriptLayout::Lines),
              (std::u32string{U'1', U'2', U'\r', U'*', U'3'}));
    EXPECT_EQ(keys_of("1\n2", ScriptLayout::Argument), (std::u32string{U'1', U'\n', U'2'}));
    auto const split = parse_key_script("1{wait\n1}", ScriptLayout::Lines);
    EXPECT_EQ(split.error, "unclosed { in key script");
    EXPECT_EQ(split.error_offset, 1u);
}

// Where the bad item starts, for the message about a file: the byte offset,
// and the line and the column in characters.
TEST(KeyScript, errors_say_where_the_bad_item_starts) {
    struct Case {
        char const* text;
        std::size_t offset;
        char const* position;
    };
    Case const cases[] = {
        {"{F2}", 0, "1:1"},
        {"12{wait x}", 2, "1:3"},
        {"1\n\n  {close}{shot}", 12, "3:10"},
        {"あい{Enter}\r\nう{nope", 18, "2:2"},
        {"1\r2\n{}", 4, "3:1"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const parsed = parse_key_script(c.text, runtime::headless::ScriptLayout::Lines);
        EXPECT_NE(parsed.error, "");
        EXPECT_EQ(parsed.error_offset, c.offset);
        EXPECT_EQ(runtime::headless::script_position(c.text, parsed.error_offset), c.position);
    }
}

// The script gives back what was put in, in its order: keys of every width
// the compact array takes, and the other items before, between and after
// them, one or several at the same place.
TEST(KeyScript, gives_back_its_items_in_their_order) {
    using namespace runtime::headless;
    using Items = std::vector<ScriptItem>;
    Items const cases[] = {
        {},
        {ScriptKey{U'1'}},
        {ScriptClose{}},
        {ScriptKey{0}, ScriptKey{0x7F}, ScriptKey{0x80}, ScriptKey{0x3FFF}, ScriptKey{0x4000},
         ScriptKey{0xFFFF}, ScriptKey{0x10FFFF}, ScriptKey{runtime::KeyF1}, ScriptKey{0xFFFFFFFF}},
        {ScriptWait{5}, ScriptShot{"a.png"}, ScriptKey{U'あ'}, ScriptText{"b.txt"},
         ScriptRecord{true}, ScriptKey{U'2'}, ScriptKey{U'3'}, ScriptRecord{false}, ScriptClose{}},
        {ScriptKey{U'1'}, ScriptWait{0}, ScriptKey{runtime::KeyEnter}, ScriptWait{1},
         ScriptWait{86'400'000'000}},
        {ScriptShot{"x"}, ScriptShot{""}, ScriptText{"長い/パス.txt"}, ScriptKey{U'9'},
         ScriptShot{"x"}},
    };
    for (auto const& items : cases) {
        KeyScript script;
        for (auto const& item : items) {
            script.push_back(item);
        }
        SCOPED_TRACE(testing::PrintToString(described(items)));
        EXPECT_EQ(script.size(), items.size());
        EXPECT_EQ(script.empty(), items.empty());
        EXPECT_EQ(described(script.unpacked()), described(items));
        // A reader that walks by positions stops at the end after every item.
        std::size_t walked = 0;
        for (auto at = KeyScript::Position{}; at != script.end_position(); at = script.next(at)) {
            ASSERT_LT(walked, items.size());
            EXPECT_EQ(described(script.item_at(at)), described(items[walked]));
            ++walked;
        }
        EXPECT_EQ(walked, items.size());
    }
}

// The plain text between items gives the keys that decoding it as UTF-8
// gives, malformed sequences included, also where one stops at an item or
// a line break.
TEST(KeyScript, plain_text_gives_the_characters_it_decodes_to) {
    using runtime::headless::ScriptLayout;
    struct Case {
        std::string_view text;
        std::u32string keys;
    };
    Case const cases[] = {
        {"1\xE3\x81\x82z", U"1\u3042z"},
        {"\xE3\x81{Enter}", U"\uFFFD\r"},
        {"\xE3\x81\n\x82", U"\uFFFD\uFFFD"},
        {"\xF0\x9F\x98\x80\xFF"
         "a\xC0\xAF",
         U"\U0001F600\uFFFDa\uFFFD\uFFFD"},
        {"\xED\xA0\x80{{", U"\uFFFD\uFFFD\uFFFD{"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        auto const parsed = parse_key_script(c.text, ScriptLayout::Lines);
        ASSERT_EQ(parsed.error, "");
        std::u32string keys;
        for (auto const item : parsed.script) {
            keys.push_back(std::get<ScriptKey>(item).key);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

// A long script of plain keys holds a byte or two a key however long it is,
// and an Enter and a wait after every hundred digits add little: a script of a file's
// largest size fits in memory beside its text.
TEST(KeyScript, plain_keys_hold_a_few_bytes_each) {
    struct Case {
        std::string unit;
        std::size_t keys_per_unit;
        std::size_t most_bytes_per_key;
    };
    Case const cases[] = {
        {"0123456789", 10, 2},
        {"あいうえお", 5, 4},
        {std::string(100, '7') + "{Enter}\n{wait 0.5}\n", 101, 3},
    };
    constexpr std::size_t Units = 20'000;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.unit);
        std::string text;
        for (std::size_t i = 0; i < Units; ++i) {
            text += c.unit;
        }
        auto const parsed = parse_key_script(text, runtime::headless::ScriptLayout::Lines);
        ASSERT_EQ(parsed.error, "");
        auto const keys = Units * c.keys_per_unit;
        EXPECT_GE(parsed.script.size(), keys);
        EXPECT_LE(parsed.script.bytes_held(), keys * c.most_bytes_per_key);
    }
}

}  // namespace
