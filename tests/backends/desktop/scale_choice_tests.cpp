#include "scale_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace {

using runtime::desktop::ScreenArea;

TEST(ScaleChoice, a_new_window_takes_the_scale_asked_for_where_it_fits_and_says_when_not) {
    struct Case {
        int requested;
        std::optional<ScreenArea> area;
        bool on_screen;
        int scale;
        std::string notice;
    };
    Case const cases[] = {
        // None asked for: the default for the area, or 1 without one.
        {0, ScreenArea{1920, 1040}, true, 2, ""},
        {-3, ScreenArea{1920, 1040}, true, 2, ""},
        {0, std::nullopt, true, 1, ""},
        // Drivers without a screen still take the area's default.
        {0, ScreenArea{3840, 2100}, false, 4, ""},
        // One that fits is kept, one that does not is lowered and told.
        {3, ScreenArea{1920, 1290}, true, 3, ""},
        {9, ScreenArea{1600, 1000}, true, 2,
         "locus: --scale 9 does not fit the screen (1600x1000); using 2\n"},
        {2, ScreenArea{320, 200}, true, 1,
         "locus: --scale 2 does not fit the screen (320x200); using 1\n"},
        // Without an area, or without a screen to keep the window on, it is
        // as asked.
        {9, std::nullopt, true, 9, ""},
        {9, ScreenArea{1600, 1000}, false, 9, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.requested << " on screen " << c.on_screen);
        std::ostringstream notices;
        EXPECT_EQ(runtime::desktop::choose_scale(c.requested, c.area, c.on_screen, &notices),
                  c.scale);
        EXPECT_EQ(notices.str(), c.notice);
        // Without a stream for notices the choice is the same.
        EXPECT_EQ(runtime::desktop::choose_scale(c.requested, c.area, c.on_screen, nullptr),
                  c.scale);
    }
}

}  // namespace
