/*
 * Checks the notice a save leaves in the window's caption, passing every time in as a plain number
 * so that no clock or window is needed. The tests hand a made-up result to begin and then step the
 * time given to ended across the end moment. A true answer from ended also clears the end time and
 * the words, so the order of the calls matters.
 */
#include "caption_notice.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using runtime::desktop::CaptionNotice;
using runtime::desktop::SavedPicture;
using runtime::desktop::SaveNoticeUs;

SavedPicture saved() {
    SavedPicture picture;
    picture.saved = true;
    picture.path = "/p/軌跡-20261222-130000.png";
    return picture;
}

// The flag is left at its default, which has to be false for this to count as a refusal.
SavedPicture refused() {
    SavedPicture picture;
    picture.path = "/no/such";
    picture.reason = "no such folder";
    return picture;
}

TEST(CaptionNotice, a_save_shows_in_the_caption_for_its_time_and_the_caption_comes_back_once) {
    CaptionNotice notice;
    EXPECT_EQ(notice.until_us(), std::nullopt);
    EXPECT_FALSE(notice.ended(0)) << "no notice, nothing to restore";

    std::ostringstream notices;
    EXPECT_EQ(notice.begin("軌跡", saved(), &notices, 5'000), "軌跡 ― 保存しました");
    EXPECT_EQ(notices.str(), "") << "a picture saved is told in the caption only";
    EXPECT_EQ(notice.until_us(), 5'000 + SaveNoticeUs);
    EXPECT_EQ(notice.words(), "保存しました") << "the words for the window's margin";

    // The end moment itself already counts as over: begun at 5'000, the notice still shows one
    // unit before 5'000 + SaveNoticeUs and is gone at exactly that value.
    EXPECT_FALSE(notice.ended(5'000 + SaveNoticeUs - 1));
    EXPECT_TRUE(notice.ended(5'000 + SaveNoticeUs));
    EXPECT_EQ(notice.until_us(), std::nullopt);
    EXPECT_EQ(notice.words(), "") << "the margin's words go with the notice";
    EXPECT_FALSE(notice.ended(5'000 + SaveNoticeUs + 1)) << "the caption comes back once";
}

TEST(CaptionNotice, a_refused_save_is_also_told_in_one_line_and_a_second_save_starts_again) {
    CaptionNotice notice;
    std::ostringstream notices;
    EXPECT_EQ(notice.begin("軌跡", refused(), &notices, 0), "軌跡 ― 保存できませんでした");
    EXPECT_EQ(notices.str(), "locus: cannot save the picture in /no/such: no such folder\n");
    EXPECT_EQ(notice.words(), "保存できませんでした");

    // Another save while the notice shows: its time runs from the new save.
    EXPECT_EQ(notice.begin("軌跡", saved(), nullptr, SaveNoticeUs / 2), "軌跡 ― 保存しました");
    EXPECT_EQ(notice.words(), "保存しました");
    // The first notice, begun at 0, would have ended at this very moment, so a false answer proves
    // that the second begin moved the end.
    EXPECT_FALSE(notice.ended(SaveNoticeUs));
    EXPECT_TRUE(notice.ended(SaveNoticeUs / 2 + SaveNoticeUs));
}

}  // namespace
