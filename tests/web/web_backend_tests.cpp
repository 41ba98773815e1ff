// The web backend's platform-free parts: how typed keys and a test page's
// waits reach the core, and the picture as a canvas takes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/backend.h"
#include "runtime/keys.h"
#include "web/key_feed.h"
#include "web/picture_rgba.h"

namespace {

using runtime::Key;

// A core as far as the feed sees it: a key queue that the program empties
// when told, and a virtual clock that the test moves.
class FakeHost final : public runtime::Host {
public:
    void press(Key key) override {
        pressed.push_back(key);
        ++queued;
    }
    void request_close() override {}
    void request_stop(runtime::StopReason) override {}
    std::int64_t virtual_now_us() const override { return now_us; }
    bool waiting_for_keyboard() const override { return false; }
    bool key_queue_empty() const override { return queued == 0; }
    runtime::RgbFrame const& picture() override { return frame; }
    std::string text_dump() const override { return {}; }

    void program_reads_keys() { queued = 0; }

    std::u32string pressed;
    int queued = 0;
    std::int64_t now_us = 0;
    runtime::RgbFrame frame;
};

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

}  // namespace
