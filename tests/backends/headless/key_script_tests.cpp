#include "key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "runtime/keys.h"

namespace {

using runtime::headless::parse_key_script;
using runtime::headless::ScriptKey;
using runtime::headless::ScriptWait;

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

}  // namespace
