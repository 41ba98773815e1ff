/*
 * Checks a Screen against a fake backend, and a PictureCache against a picture composed afresh.
 * Calls on the screen advance a virtual clock; at frame times the screen pumps the backend for
 * events, which the tests feed through bundles or the on_pump callback, and presents the picture
 * if it changed. Program bodies go through Screen::run, which turns a normal end, a stop or a
 * fault into an exit status. The backend is declared before the screen that refers to it, so it is
 * destroyed after it. The cache tests change the layers directly and then ask for the picture,
 * since that request is what notices a change.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/compositor.h"
#include "core/framebuffer.h"
#include "core/picture_cache.h"
#include "core/text_layer.h"
#include "core/virtual_clock.h"
#include "fake_backend.h"
#include "harness.h"
#include "runtime/geometry.h"
#include "runtime/palette.h"
#include "runtime/screen.h"

namespace {

using runtime::Screen;
using runtime::ScreenOptions;
using runtime::StopReason;
using test::unpaced;

// Virtual time moves by the cost of calls, not by real time, so exact values can be expected. The
// 1000 polls give 1000, and the line adds 1000 for the primitive and 1 for its poll: 2001. The
// next four primitives add 4 * 1001 and reach 6005; locate and print cost one microsecond each and
// end at 6007.
TEST(Screen, a_poll_costs_a_microsecond_and_a_primitive_a_millisecond_more) {
    test::FakeBackend backend;
    Screen screen(backend, unpaced());
    for (int i = 0; i < 1000; ++i) {
        screen.poll();
    }
    EXPECT_EQ(screen.now_us(), 1000);
    screen.line(0, 0, 5, 5, 15);
    EXPECT_EQ(screen.now_us(), 2001);
    screen.disc(3, 3, 1.5f, 4);
    screen.label(0, 0, "Ａ", 4);
    screen.box(0, 0, 1, 1, 4);
    screen.circle(9, 9, 3, 4);
    EXPECT_EQ(screen.now_us(), 2001 + 4 * 1001);
    screen.locate(1, 1);
    screen.print("x", runtime::PrintEnd::Stay);
    EXPECT_EQ(screen.now_us(), 2001 + 4 * 1001 + 2);
}

// Pumps and presents are counted apart, because events must be taken at every frame even when
// there is nothing new to show. Both ends of the second are frame times, 0 and 1'000'000, so 60
// intervals give 61 pumps.
TEST(Screen, presents_a_frame_only_when_the_picture_changed) {
    test::FakeBackend backend;
    Screen screen(backend, unpaced());
    // One second of polls: 60 frames, but only the first black one is new.
    for (int i = 0; i < 1'000'000; ++i) {
        screen.poll();
    }
    EXPECT_EQ(backend.presents, 1);
    EXPECT_EQ(backend.pumps, 61);
    // One changed picture must give one present, although the 0.1 s of polls after it spans about
    // six frames.
    screen.line(0, 0, 10, 0, 15);
    for (int i = 0; i < 100'000; ++i) {
        screen.poll();
    }
    EXPECT_EQ(backend.presents, 2);
}

// Switching off showing must suppress the presents alone. The 0.1 s of polls spans six frame
// intervals, hence more than five pumps, and picture() still composes the line when asked: pixel
// (5, 5) has the palette value of colour 15.
TEST(Screen, a_backend_that_shows_nothing_is_spared_the_frames_but_gets_the_picture) {
    test::FakeBackend backend;
    backend.showing = false;
    Screen screen(backend, unpaced());
    screen.line(0, 5, 10, 5, 15);
    for (int i = 0; i < 100'000; ++i) {
        screen.poll();
    }
    EXPECT_EQ(backend.presents, 0);
    EXPECT_GT(backend.pumps, 5) << "events are still taken at every frame";
    EXPECT_EQ(screen.picture().at(5, 5), runtime::rgb_of(15));
}

// The sleeps are compared as points on the wall clock, not as durations: 5'000'000 plus the
// virtual second divided by the speed. Speed 2 gives 1'000'000 / 2 = 500'000, and speed 0.5 gives
// 2'000'000. Aiming at a fixed point keeps small delays from adding up over a long run.
TEST(Screen, paced_run_sleeps_until_the_wall_clock_catches_up) {
    struct Case {
        double speed;
        std::int64_t expected_last_sleep_us;
    };
    for (auto const c : {Case{1.0, 5'000'000 + 1'000'000}, Case{2.0, 5'000'000 + 500'000},
                         Case{0.5, 5'000'000 + 2'000'000}}) {
        test::FakeBackend backend;
        ScreenOptions options;
        options.speed = c.speed;
        Screen screen(backend, options);
        for (int i = 0; i < 1'000'000; ++i) {
            screen.poll();
        }
        ASSERT_FALSE(backend.sleeps.empty());
        EXPECT_EQ(backend.sleeps.back(), c.expected_last_sleep_us) << "speed " << c.speed;
    }
}

TEST(Screen, unpaced_run_never_sleeps) {
    test::FakeBackend backend;
    Screen screen(backend, unpaced());
    for (int i = 0; i < 200'000; ++i) {
        screen.poll();
    }
    EXPECT_TRUE(backend.sleeps.empty());
}

// The key is pressed from inside the pump, at the first frame whose virtual time has reached
// 100'000. The pressed flag keeps later pumps from pressing it again.
TEST(Screen, waiting_for_a_key_idles_to_the_next_frame_instead_of_spinning) {
    test::FakeBackend backend;
    backend.bundles.assign(100, U"");
    bool pressed = false;
    backend.on_pump = [&](runtime::Host& host) {
        if (!pressed && host.virtual_now_us() >= 100'000) {
            pressed = true;
            host.press(U'a');
        }
    };
    Screen screen(backend, unpaced());
    std::string read;
    // The lambda stands for the program: input_chars blocks inside run until the pump delivers the
    // key, then the body returns and run gives 0.
    EXPECT_EQ(screen.run([&] { read = screen.input_chars(1); }), 0);
    EXPECT_EQ(read, "a");
    // The key came at the frame of 0.1 s; the wait got there frame by frame.
    EXPECT_EQ(screen.now_us(), runtime::frame_time_us(6));
    // Frames 0 to 6 are seven, and two pumps are allowed for each. A wait that pumped at every
    // microsecond of the 0.1 s would go far beyond 14.
    EXPECT_LE(backend.pumps, 2 * 7);
}

// The sleeps must follow wall time rather than virtual time. At speed 20 the wait lasts 2 s / 20 =
// 0.1 s, or six frames of 1/60 s, and the limit of 8 leaves two over, as 122 does for 120 frames.
// Waking at each virtual frame would take about 120 sleeps at either speed.
TEST(Screen, a_fast_run_waits_for_a_key_with_no_more_wakeups_than_a_normal_one) {
    struct Case {
        double speed;
        std::size_t most_sleeps;
    };
    // Two virtual seconds of waiting: 120 frames at speed 1; at speed 20 the
    // same two seconds pass in 0.1 s of wall time, in frames of 1/60 s.
    for (auto const c : {Case{1.0, 122}, Case{20.0, 8}}) {
        test::FakeBackend backend;
        backend.bundles.assign(1000, U"");
        bool pressed = false;
        backend.on_pump = [&](runtime::Host& host) {
            if (!pressed && host.virtual_now_us() >= 2'000'000) {
                pressed = true;
                host.press(U'a');
            }
        };
        ScreenOptions options;
        options.speed = c.speed;
        Screen screen(backend, options);
        screen.run([&] { screen.input_chars(1); });
        EXPECT_LE(backend.sleeps.size(), c.most_sleeps) << "speed " << c.speed;
        EXPECT_GE(screen.now_us(), 2'000'000);
    }
}

// Forty keys arrive in one bundle, A to Z and then A to N. The first 32 are A to Z and A to F, so
// the expected text shows that the newest keys are dropped and the oldest are kept in order.
TEST(Screen, key_queue_keeps_the_first_32_keys_and_drops_the_rest) {
    test::FakeBackend backend;
    std::u32string many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(static_cast<char32_t>(U'A' + (i % 26)));
    }
    backend.bundles = {many};
    Screen screen(backend, unpaced());
    std::string read;
    screen.run([&] {
        // This blocking read comes first so that the bundle has arrived before the loop drains the
        // queue; inkey does not wait, and the loop could otherwise end before any key was there.
        read = screen.input_chars(1);
        for (;;) {
            auto const key = screen.inkey();
            if (screen.equals(key, "")) {
                break;
            }
            read += key;
        }
    });
    EXPECT_EQ(read, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");
}

// A fault raised in the body does not leave run: it becomes status 1 and a single message to the
// backend, carrying the source line of the failing call.
TEST(Screen, fatal_error_names_the_program_and_the_line_being_run) {
    test::FakeBackend backend;
    Screen screen(backend, unpaced());
    unsigned fault_line = 0;
    auto const status = screen.run([&] {
        screen.cls();
        // The failing call must stay on the line right after this one, since __LINE__ + 1 is its
        // number. Anything put between the two makes the expected message wrong.
        fault_line = __LINE__ + 1;
        screen.color(16);  // no such colour
    });
    EXPECT_EQ(status, 1);
    ASSERT_EQ(backend.fatal_messages.size(), 1u);
    EXPECT_EQ(backend.fatal_messages[0],
              "続行不可能なエラーが発生しました locus [" + std::to_string(fault_line) + "行]\n");
}

// The value 3e38 fits in a single, whose largest value is about 3.4e38, but ten times that does
// not, so the second store faults. The check asks that the message carries a locus and leaves the
// line number open.
TEST(Screen, floating_point_fault_in_a_store_is_reported_at_its_statement) {
    test::FakeBackend backend;
    Screen screen(backend, unpaced());
    auto const status = screen.run([&] {
        runtime::Single huge = 3e38;
        screen.poll();
        runtime::Single overflow = huge * 10;  // faults on the store
        (void)overflow;
    });
    EXPECT_EQ(status, 1);
    ASSERT_EQ(backend.fatal_messages.size(), 1u);
    EXPECT_NE(backend.fatal_messages[0].find("locus ["), std::string::npos);
}

// The body loops forever, so the only way out is the request made during a pump, which has to
// unwind the loop from within poll. Close goes through its own call, request_close, and the other
// reasons through request_stop. A script stop and a close count as success; running out of time
// gives 3.
TEST(Screen, stop_reasons_give_their_exit_status) {
    struct Case {
        StopReason reason;
        int status;
    };
    for (auto const c : {Case{StopReason::Script, 0}, Case{StopReason::MaxSeconds, 3},
                         Case{StopReason::Close, 0}}) {
        test::FakeBackend backend;
        backend.on_pump = [&](runtime::Host& host) {
            if (c.reason == StopReason::Close) {
                host.request_close();
            } else {
                host.request_stop(c.reason);
            }
        };
        Screen screen(backend, unpaced());
        auto const status = screen.run([&] {
            for (;;) {
                screen.poll();
            }
        });
        EXPECT_EQ(status, c.status);
    }
}

// The body neither waits nor draws, so the limit has to be noticed by poll itself. At one
// microsecond a poll the clock must stand at exactly 2'000'000 when the run stops, with no step
// past it.
TEST(Screen, max_seconds_stops_a_run_that_never_waits) {
    test::FakeBackend backend;
    auto options = unpaced();
    options.max_virtual_us = 2'000'000;
    Screen screen(backend, options);
    auto const status = screen.run([&] {
        for (;;) {
            screen.poll();
        }
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(screen.now_us(), 2'000'000);
}

// F1 arrives while input_chars is waiting, and its handler runs from inside that wait. The call to
// end must then unwind through both the handler and the interrupted read, so the statement after
// the read is never reached.
TEST(Screen, ending_inside_the_trap_handler_unwinds_with_status_zero) {
    test::FakeBackend backend;
    backend.bundles = {std::u32string(1, runtime::KeyF1)};
    Screen screen(backend, unpaced());
    bool after_end = false;
    auto const status = screen.run([&] {
        screen.on_key_gosub([&] { screen.end(); });
        screen.key_on();
        screen.input_chars(1);
        after_end = true;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(after_end);
}

// The line goes to the drawing and the characters to the text layer, so both have to be looked at
// after cls. The text cursor returns to the first column as well.
TEST(Screen, clearing_the_screen_clears_both_layers) {
    test::FakeBackend backend;
    Screen screen(backend, unpaced());
    screen.line(0, 0, 100, 0, 15);
    screen.print("あいう", runtime::PrintEnd::LineEnd);
    screen.cls();
    EXPECT_EQ(screen.drawing().at(50, 0), 0);
    EXPECT_EQ(screen.text().row_text(0), std::string(80, ' '));
    EXPECT_EQ(screen.text().cursor_column(), 0);
}

// The line passes colour 4, yet its pixels read 0: in Erase mode the given colour has no effect.
// The rows above and below keep 15, so the line is one pixel high.
TEST(Screen, erase_mode_draws_in_the_background_colour) {
    test::FakeBackend backend;
    Screen screen(backend, unpaced());
    screen.box(0, 0, 20, 2, 15);
    screen.line(0, 1, 20, 1, 4, runtime::DrawMode::Erase);
    EXPECT_EQ(screen.drawing().at(10, 0), 15);
    EXPECT_EQ(screen.drawing().at(10, 1), 0);
    EXPECT_EQ(screen.drawing().at(10, 2), 15);
}

// A forced seed of 7 makes the program's 13 and 59 give the same numbers. A forced 13 equals a
// program seed of 13, so both kinds of seed start the generator in the same way.
TEST(Screen, forced_seed_replaces_the_programs_own) {
    auto first_values = [](std::optional<std::uint32_t> forced, double program_seed) {
        test::FakeBackend backend;
        auto options = unpaced();
        options.seed = forced;
        Screen screen(backend, options);
        screen.randomize(program_seed);
        // The elements of a braced list are evaluated from left to right, so the three values are
        // in the order drawn. Each call builds a new Screen, which keeps generator state from
        // passing between calls.
        return std::vector<float>{screen.rnd(), screen.rnd(), screen.rnd()};
    };
    EXPECT_EQ(first_values(7, 13), first_values(7, 59));
    EXPECT_EQ(first_values(std::nullopt, 13), first_values(13, 0));
    EXPECT_NE(first_values(std::nullopt, 13), first_values(std::nullopt, 14));
    for (auto const value : first_values(std::nullopt, 42)) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
    }
}

// ---- The picture cache, on a drawing of one cell ----

// One text cell over a drawing of the same size.
struct OneCell {
    runtime::Framebuffer drawing{runtime::CellWidthPx, runtime::CellHeightPx};
    // Two columns are the fewest a TextLayer takes; a smaller width is raised to two.
    runtime::TextLayer text{2, 1};
    std::optional<runtime::CursorMark> cursor;
    // The cache is built from the three members above, so it must stay declared after them:
    // members are initialized in order of declaration.
    runtime::PictureCache cache{drawing, text, cursor};

    // Composes without the cache and so serves as the reference that a cached picture is compared
    // with.
    runtime::RgbFrame composed() const {
        runtime::RgbFrame frame;
        runtime::compose(drawing, text, cursor, frame);
        return frame;
    }
};

// Each change to a layer or to the cursor gives a new picture, the same one
// composing afresh gives; what leaves every layer and the cursor as they were
// keeps the old one.
TEST(PictureCache, composes_again_exactly_when_a_layer_or_the_cursor_changed) {
    struct Case {
        char const* change;
        std::function<void(OneCell&)> apply;
        bool new_picture;
    };
    // The cases follow counted changes, not pixels: clearing a drawing that nobody has drawn on
    // still gives a new picture. The text layer's own cursor and colour are not part of the
    // picture, since the visible cursor is the separate CursorMark.
    Case const cases[] = {
        {"nothing", [](OneCell&) {}, false},
        {"a pixel", [](OneCell& c) { c.drawing.plot(1, 1, 4); }, true},
        {"a character", [](OneCell& c) { c.text.print(U"A"); }, true},
        {"a cleared drawing", [](OneCell& c) { c.drawing.clear(); }, true},
        {"the cursor shown",
         [](OneCell& c) {
             c.cursor = runtime::CursorMark{0, 0, 7};
         },
         true},
        {"the text cursor moved", [](OneCell& c) { c.text.locate(1, 0); }, false},
        {"the text colour", [](OneCell& c) { c.text.set_color(2); }, false},
    };
    for (auto const& c : cases) {
        OneCell cell;
        // The first request fills the cache, so that the generation read next is a baseline. After
        // the change the picture is requested again before the generation is compared, because a
        // change is noticed only on request.
        cell.cache.picture();
        auto const first_generation = cell.cache.generation();
        c.apply(cell);
        auto const& picture = cell.cache.picture();
        EXPECT_EQ(cell.cache.generation() != first_generation, c.new_picture) << c.change;
        EXPECT_EQ(picture.pixels, cell.composed().pixels) << c.change;
    }
}

// The cursor is an optional value compared with the one last composed, so column, colour and
// presence all count. Assigning an equal mark again keeps the old picture.
TEST(PictureCache, a_moved_recoloured_or_hidden_cursor_gives_a_new_picture) {
    struct Case {
        char const* change;
        std::optional<runtime::CursorMark> cursor;
        bool new_picture;
    };
    Case const cases[] = {
        {"the same", runtime::CursorMark{0, 0, 7}, false},
        {"another column", runtime::CursorMark{1, 0, 7}, true},
        {"another colour", runtime::CursorMark{0, 0, 4}, true},
        {"hidden", std::nullopt, true},
    };
    for (auto const& c : cases) {
        OneCell cell;
        cell.cursor = runtime::CursorMark{0, 0, 7};
        cell.cache.picture();
        auto const first_generation = cell.cache.generation();
        cell.cursor = c.cursor;
        auto const& picture = cell.cache.picture();
        EXPECT_EQ(cell.cache.generation() != first_generation, c.new_picture) << c.change;
        EXPECT_EQ(picture.pixels, cell.composed().pixels) << c.change;
    }
}

// The presented flag belongs to the composed picture, not to the layers. A plot alone leaves it
// true; the next call of picture() composes again and resets it. A caller must therefore ask for
// the picture before it reads the flag.
TEST(PictureCache, a_picture_counts_as_presented_until_the_next_change) {
    OneCell cell;
    cell.cache.picture();
    EXPECT_FALSE(cell.cache.presented()) << "the first picture is new";
    cell.cache.mark_presented();
    cell.cache.picture();
    EXPECT_TRUE(cell.cache.presented());
    cell.drawing.plot(0, 0, 15);
    EXPECT_TRUE(cell.cache.presented()) << "the change is seen when the picture is asked for";
    EXPECT_EQ(cell.cache.picture().at(0, 0), runtime::rgb_of(15));
    EXPECT_FALSE(cell.cache.presented());
}

}  // namespace
