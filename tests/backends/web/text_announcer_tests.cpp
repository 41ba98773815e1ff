// What a screen reader is told of the text screen: each row once, when it
// appears or changes.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "text_announcer.h"

namespace {

// Screens of three rows, shown one after another, and the rows said for each.
TEST(WebTextAnnouncer, says_each_row_once_when_it_appears_or_changes) {
    struct Look {
        char const* dump;
        std::vector<std::string> said;
    };
    std::vector<Look> const looks = {
        {"   \n   \n   \n", {}},
        {"メニュー  \n\n１．選ぶ\n", {"メニュー", "１．選ぶ"}},
        // The same screen again, at the next frame, says nothing.
        {"メニュー  \n\n１．選ぶ\n", {}},
        // Blanks filling out a row are no change.
        {"メニュー\n \n１．選ぶ      \n", {}},
        {"メニュー\n距離? 9\n１．選ぶ\n", {"距離? 9"}},
        // A character erased says the row as it now reads.
        {"メニュー\n距離?\n１．選ぶ\n", {"距離?"}},
        // A row cleared is not said; written again, it is.
        {"\n距離?\n\n", {}},
        {"メニュー\n距離?\n\n", {"メニュー"}},
        // Several rows changed at one look come top to bottom.
        {"終了\nしますか\n。\n", {"終了", "しますか", "。"}},
    };
    runtime::web::TextAnnouncer announcer;
    for (std::size_t index = 0; index < looks.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "look " << index);
        EXPECT_EQ(announcer.changed_rows(looks[index].dump), looks[index].said);
    }
}

TEST(WebTextAnnouncer, takes_a_dump_without_its_last_line_end_and_one_of_another_height) {
    runtime::web::TextAnnouncer announcer;
    EXPECT_EQ(announcer.changed_rows("a\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(announcer.changed_rows("a\nb\nc\n"), (std::vector<std::string>{"c"}));
    EXPECT_EQ(announcer.changed_rows("a\n"), (std::vector<std::string>{}));
    EXPECT_EQ(announcer.changed_rows("a\nb\n"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(announcer.changed_rows(""), (std::vector<std::string>{}));
}

}  // namespace
