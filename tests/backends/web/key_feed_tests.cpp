// The key feed: keys on their way to the core, handed over at once, and
// waits between them that mean what a key script's {wait S} means.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fake_host.h"
#include "key_feed.h"
#include "runtime/keys.h"

namespace {

using test::FakeHost;

TEST(WebKeyFeed, hands_over_every_key_typed_ahead_at_once_in_order) {
    runtime::web::KeyFeed feed;
    FakeHost host;
    for (auto const key : {U'1', U'２', runtime::KeyBackspace, runtime::KeyEnter, runtime::KeyF1}) {
        feed.push_key(key);
    }
    EXPECT_EQ(feed.due_us(), 0) << "keys not handed over yet are due at once";
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"1２\b\r" + std::u32string(1, runtime::KeyF1));
    EXPECT_TRUE(feed.empty());
    EXPECT_EQ(feed.due_us(), std::nullopt);
}

TEST(WebKeyFeed, a_wait_starts_once_the_keys_before_it_are_read_and_holds_back_the_rest) {
    runtime::web::KeyFeed feed;
    FakeHost host;
    host.now_us = 1'000;
    feed.push_key(U'0');
    feed.push_key(runtime::KeyEnter);
    feed.push_wait(500'000);
    feed.push_key(runtime::KeyF1);
    feed.push_key(U'x');

    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"0\r");
    // The program has not read them yet: the wait has not started, and may
    // start at any moment.
    host.now_us = 900'000;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"0\r");
    EXPECT_EQ(feed.due_us(), 0);

    host.program_reads_keys();
    host.now_us = 1'000'000;
    feed.deliver(host);  // the wait starts here and lasts to 1.5 s
    EXPECT_EQ(feed.due_us(), 1'500'000);
    host.now_us = 1'499'999;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"0\r");
    EXPECT_FALSE(feed.empty());
    EXPECT_EQ(feed.due_us(), 1'500'000);

    // Past its end the keys after it come, whether or not the program waits
    // for the keyboard.
    host.now_us = 1'500'000;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"0\r" + std::u32string(1, runtime::KeyF1) + U"x");
    EXPECT_TRUE(feed.empty());
    EXPECT_EQ(feed.due_us(), std::nullopt);
}

TEST(WebKeyFeed, a_wait_of_no_time_holds_nothing_back) {
    for (std::int64_t const duration_us : {0, -5}) {
        SCOPED_TRACE(duration_us);
        runtime::web::KeyFeed feed;
        FakeHost host;
        feed.push_key(U'a');
        feed.push_wait(duration_us);
        feed.push_key(U'b');
        feed.deliver(host);
        EXPECT_EQ(host.pressed, U"ab");
    }
}

TEST(WebKeyFeed, waits_in_a_row_add_up) {
    runtime::web::KeyFeed feed;
    FakeHost host;
    feed.push_wait(100);
    feed.push_wait(200);
    feed.push_key(U'k');
    feed.deliver(host);  // the first starts at 0
    host.now_us = 100;
    feed.deliver(host);  // the first is over, the second starts
    host.now_us = 299;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"");
    EXPECT_EQ(feed.due_us(), 300);
    host.now_us = 300;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"k");
}

}  // namespace
