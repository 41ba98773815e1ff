/*
 * Checks how a key script, a line of characters and braced items, is parsed into a list of
 * variants or refused with an error text. An accepted script leaves the error empty, so the tests
 * look at that before they index the items.
 */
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
    // "{{" stands for one brace, so in "{{{wait 0.25}" the third brace opens the wait. That makes
    // nine keys, then four other items. The wait is given in seconds and kept in microseconds:
    // 0.25 becomes 250'000.
    auto const parsed = parse_key_script(
        "1あ{Enter}{Space}{BS}{Esc}{Tab}{F1}{{{wait 0.25}{shot a.png}{text b.txt}{close}");
    ASSERT_EQ(parsed.error, "");
    auto const& items = parsed.script.items;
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

// Names and arguments must match exactly: case counts, and so does the space after "on". Numbers
// that are negative, not finite or followed by a unit are refused too.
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
    auto const& items = parsed.script.items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(std::get<runtime::headless::ScriptRecord>(items[1]).on);
    EXPECT_FALSE(std::get<runtime::headless::ScriptRecord>(items[3]).on);
}

}  // namespace
