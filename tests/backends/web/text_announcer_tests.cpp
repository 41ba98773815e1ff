// What a screen reader is told of the text screen: each row once, when it
// appears or changes, as the program printed it.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "text_announcer.h"

namespace {

// Screens of three rows, shown one after another with what was printed
// since the look before, and the rows said for each.
TEST(WebTextAnnouncer, says_each_changed_row_once_as_it_was_printed) {
    struct Look {
        char const* dump;
        char const* written;
        std::vector<std::string> said;
    };
    std::vector<Look> const looks = {
        {"   \n   \n   \n", "", {}},
        {"メニュー  \n\n  １．選ぶ\n", "メニュー\n\n  １．選ぶ\n", {"メニュー", "１．選ぶ"}},
        // The same screen again, at the next frame, says nothing, even where
        // the program printed the same text over it.
        {"メニュー  \n\n  １．選ぶ\n", "メニュー\n\n\n", {}},
        // Blanks filling out a row are no change.
        {"メニュー\n \n  １．選ぶ      \n", "\n \n", {}},
        {"メニュー\n距離を? 9\n  １．選ぶ\n", "\n距離を? 9\n\n", {"距離を? 9"}},
        // Only the answer printed: only the answer said.
        {"メニュー\n距離を? 8\n  １．選ぶ\n", "\n        8\n\n", {"8"}},
        // A shorter text over the row: the character it left standing at
        // its left, and the rest at its right, are not said.
        {"メニュー\n距押して? 8\n  １．選ぶ\n", "\n  押して\n\n", {"押して"}},
        // The whole row printed again says all of it.
        {"メニュー\n距離を? 8\n  １．選ぶ\n", "\n距離を? 8\n\n", {"距離を? 8"}},
        // A character erased, nothing printed: the row as it now reads.
        {"メニュー\n距離を?\n  １．選ぶ\n", "\n\n\n", {"距離を?"}},
        // A row cleared is not said; written again, it is.
        {"\n距離を?\n\n", "", {}},
        {"メニュー\n距離を?\n\n", "メニュー\n\n\n", {"メニュー"}},
        // Several rows changed at one look come top to bottom.
        {"終了\nしますか\n。\n", "終了\nしますか\n。\n", {"終了", "しますか", "。"}},
    };
    runtime::web::TextAnnouncer announcer;
    for (std::size_t index = 0; index < looks.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "look " << index);
        EXPECT_EQ(announcer.changed_rows(looks[index].dump, looks[index].written),
                  looks[index].said);
    }
}

TEST(WebTextAnnouncer, takes_a_dump_without_its_last_line_end_and_one_of_another_height) {
    runtime::web::TextAnnouncer announcer;
    EXPECT_EQ(announcer.changed_rows("a\nb", "a\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(announcer.changed_rows("a\nb\nc\n", "\n\nc"), (std::vector<std::string>{"c"}));
    EXPECT_EQ(announcer.changed_rows("a\n", ""), (std::vector<std::string>{}));
    // What was printed may have fewer rows than the screen.
    EXPECT_EQ(announcer.changed_rows("a\nb\n", ""), (std::vector<std::string>{"b"}));
    EXPECT_EQ(announcer.changed_rows("", ""), (std::vector<std::string>{}));
}

}  // namespace
