// The web backend's platform-free parts: how typed keys and a test page's
// waits reach the core, the picture as a canvas takes it, and the clock of a
// page that sleeps until something happens.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_host.h"
#include "runtime/backend.h"
#include "runtime/keys.h"
#include "web/idle_clock.h"
#include "web/key_feed.h"
#include "web/picture_rgba.h"

namespace {

using runtime::Key;

using test::FakeHost;

TEST(WebKeyFeed, hands_over_every_key_typed_ahead_at_once_in_order) {
    runtime::web::KeyFeed feed;
    FakeHost host;
    for (auto const key : {U'1', U'２', runtime::KeyBackspace, runtime::KeyEnter, runtime::KeyF1}) {
        feed.push_key(key);
    }
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"1２\b\r" + std::u32string(1, runtime::KeyF1));
    EXPECT_TRUE(feed.empty());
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
    // The program has not read them yet: the wait has not started.
    host.now_us = 900'000;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"0\r");

    host.program_reads_keys();
    host.now_us = 1'000'000;
    feed.deliver(host);  // the wait starts here and lasts to 1.5 s
    host.now_us = 1'499'999;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"0\r");
    EXPECT_FALSE(feed.empty());

    // Past its end the keys after it come, whether or not the program waits
    // for the keyboard.
    host.now_us = 1'500'000;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"0\r" + std::u32string(1, runtime::KeyF1) + U"x");
    EXPECT_TRUE(feed.empty());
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
    host.now_us = 300;
    feed.deliver(host);
    EXPECT_EQ(host.pressed, U"k");
}

TEST(WebPicture, gives_each_pixel_its_red_green_blue_and_an_opaque_alpha) {
    runtime::RgbFrame frame;
    frame.width = 3;
    frame.height = 1;
    frame.pixels = {0x00ff8001, 0x000000ff, 0x00aa5500};
    // A buffer left larger by an earlier frame is cut to size.
    std::vector<std::uint8_t> rgba(100, 7);
    runtime::web::to_rgba(frame, rgba);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0xff, 0x80, 0x01, 0xff, 0x00, 0x00, 0xff, 0xff, 0xaa,
                                               0x55, 0x00, 0xff}));
}

TEST(WebPicture, converts_a_block_of_a_larger_buffer_into_its_place_in_another) {
    // A 2x2 block out of rows 3 pixels apart, into rows 4 pixels apart.
    std::vector<std::uint32_t> const pixels = {0x00010203, 0x00040506, 0x00ffffff,
                                               0x00a0b0c0, 0x00d0e0f0, 0x00ffffff};
    std::vector<std::uint8_t> rgba(2 * 4 * 4, 0);
    runtime::web::to_rgba(pixels.data(), 3, 2, 2, rgba.data(), 4);
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{
                        0x01, 0x02, 0x03, 0xff, 0x04, 0x05, 0x06, 0xff, 0, 0, 0, 0, 0, 0, 0, 0,
                        0xa0, 0xb0, 0xc0, 0xff, 0xd0, 0xe0, 0xf0, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The idle page against one that wakes at every frame. A page that wakes at
// every frame takes a key that came at wall time W in the sleep towards the
// first frame deadline at or after W, and its clock then reads W. The idle
// page blocks in the sleep towards an earlier frame and replays the frames
// in between at once; it must end the replay in the same frame, with the
// clock reading W, having read each earlier deadline on time.
constexpr std::int64_t FrameWallUs = 16'667;

struct IdleWakeCase {
    char const* what;
    std::int64_t blocked_frame;  // the frame whose sleep had no deadline
    std::int64_t wake_us;        // when the key came, on the core's clock
};

TEST(WebIdleClock, a_key_after_a_sleep_without_deadline_lands_in_the_frame_it_came_in) {
    IdleWakeCase const cases[] = {
        {"in the next frame", 3, 3 * FrameWallUs + 5'000},
        {"exactly at a later frame's deadline", 3, 7 * FrameWallUs},
        {"just after a deadline", 3, 7 * FrameWallUs + 1},
        {"just before a deadline", 3, 8 * FrameWallUs - 1},
        {"an hour later", 10, 3'600'000'000 + 123},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        runtime::web::IdleClock clock;
        // The real clock runs ahead of the core's by how long the replay
        // takes; here a microsecond a frame.
        std::int64_t real_us = c.wake_us;
        clock.woke(c.blocked_frame * FrameWallUs, real_us);
        ASSERT_TRUE(clock.replaying());
        EXPECT_EQ(clock.now_us(real_us), c.blocked_frame * FrameWallUs);

        auto frame = c.blocked_frame;
        while (clock.replaying()) {
            ++frame;
            ++real_us;
            clock.replay_sleep(frame * FrameWallUs, real_us);
            if (clock.replaying()) {
                EXPECT_EQ(clock.now_us(real_us), frame * FrameWallUs);
            }
        }
        // The frame of a page that wakes at every frame: the first deadline
        // at or after the key.
        auto const expected_frame = (c.wake_us + FrameWallUs - 1) / FrameWallUs;
        EXPECT_EQ(frame, expected_frame);
        EXPECT_EQ(clock.now_us(real_us), c.wake_us);
        // From there the clock runs on at the real clock's pace.
        EXPECT_EQ(clock.now_us(real_us + 2'500), c.wake_us + 2'500);
    }
}

TEST(WebIdleClock, a_wake_before_the_deadline_is_an_early_wake_as_any) {
    runtime::web::IdleClock clock;
    clock.woke(5 * FrameWallUs, 5 * FrameWallUs - 300);
    EXPECT_FALSE(clock.replaying());
    EXPECT_EQ(clock.now_us(5 * FrameWallUs - 300), 5 * FrameWallUs - 300);
    clock.woke(6 * FrameWallUs, 6 * FrameWallUs);
    EXPECT_FALSE(clock.replaying());
}

TEST(WebIdleClock, the_time_lost_in_replays_adds_up_and_the_clock_never_goes_back) {
    runtime::web::IdleClock clock;
    std::int64_t last_us = 0;
    std::int64_t real_us = 0;
    std::int64_t frame = 0;
    std::int64_t replayed_sleeps = 0;
    for (int wake = 0; wake < 3; ++wake) {
        real_us += 10 * FrameWallUs + 40;  // a key 10 frames on
        auto const key_us = clock.now_us(real_us);
        clock.woke(frame * FrameWallUs, real_us);
        while (clock.replaying()) {
            real_us += 3;
            EXPECT_GE(clock.now_us(real_us), last_us);
            last_us = clock.now_us(real_us);
            clock.replay_sleep(++frame * FrameWallUs, real_us);
            ++replayed_sleeps;
        }
        EXPECT_EQ(clock.now_us(real_us), key_us);
        EXPECT_GE(clock.now_us(real_us), last_us);
        last_us = clock.now_us(real_us);
    }
    // Each replayed sleep took 3 us of real time, and the clock is behind
    // by all of them.
    EXPECT_EQ(real_us - clock.now_us(real_us), 3 * replayed_sleeps);
}

}  // namespace
