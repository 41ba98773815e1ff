#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "fake_backend.h"
#include "harness.h"
#include "lesson/counted_loop.h"
#include "runtime/screen.h"

namespace {

using runtime::KeyF1;
using runtime::Screen;
using test::event_time;
using test::unpaced;

std::u32string f1() { return std::u32string(1, KeyF1); }

// The program of these tests: it registers a handler that counts its runs and
// reads one key, arms or leaves the trap as told, then reads characters.
struct TrapProgram {
    explicit TrapProgram(Screen& on) : screen(on) {}

    Screen& screen;
    int handler_runs = 0;
    std::string read;

    void install(bool arm) {
        screen.on_key_gosub([this] {
            ++handler_runs;
            screen.key_off();
            std::string key;
            do {
                key = screen.inkey();
            } while (screen.equals(key, ""));
        });
        if (arm) {
            screen.key_on();
        }
    }
};

TEST(KeyTrap, f1_while_armed_runs_the_handler_before_the_program_goes_on) {
    test::FakeBackend backend;
    backend.bundles = {f1(), U"x", U"a"};
    Screen screen(backend, unpaced());
    TrapProgram program(screen);
    screen.run([&] {
        program.install(true);
        program.read = screen.input_chars(1);
    });
    EXPECT_EQ(program.handler_runs, 1);
    // The key that ended the pause went to the handler, not to the program.
    EXPECT_EQ(program.read, "a");
}

TEST(KeyTrap, f1_while_disarmed_fires_only_if_the_trap_is_armed_soon_enough) {
    // F1 comes in a busy stretch with the trap disarmed; the trap is armed a
    // given time after the press, and the program polls on.
    struct Case {
        std::int64_t armed_after_us;
        bool fires;
    };
    for (auto const c : {Case{1, true}, Case{Screen::HeldF1Us, true},
                         Case{Screen::HeldF1Us + 1, false}, Case{1'000'000, false}}) {
        SCOPED_TRACE(c.armed_after_us);
        test::FakeBackend backend;
        std::int64_t pressed_at = -1;
        backend.on_pump = [&](runtime::Host& host) {
            if (pressed_at < 0 && host.virtual_now_us() >= 100'000) {
                pressed_at = host.virtual_now_us();
                host.press(KeyF1);
            }
        };
        backend.bundles = {U"x", U"a"};
        Screen screen(backend, unpaced());
        TrapProgram program(screen);
        std::int64_t armed_at = -1;
        std::int64_t paused_at = -1;
        screen.run([&] {
            program.install(false);
            screen.on_key_gosub([&] {
                paused_at = screen.now_us();
                ++program.handler_runs;
                screen.key_off();
                program.read += screen.input_chars(1);
            });
            while (pressed_at < 0 || screen.now_us() < pressed_at + c.armed_after_us - 1) {
                screen.poll();
            }
            screen.key_on();
            armed_at = screen.now_us();
            for (int i = 0; i < 300'000; ++i) {
                screen.poll();
            }
        });
        ASSERT_EQ(armed_at - pressed_at, c.armed_after_us);
        EXPECT_EQ(program.handler_runs, c.fires ? 1 : 0);
        EXPECT_EQ(program.read, c.fires ? "x" : "");
        if (c.fires) {
            // At the first poll after the arming, as an armed trap fires.
            EXPECT_EQ(paused_at, armed_at + 1);
        }
    }
}

TEST(KeyTrap, f1_held_while_disarmed_never_reaches_the_character_queue) {
    test::FakeBackend backend;
    backend.bundles = {U"a", U"b"};
    bool pressed = false;
    backend.on_pump = [&](runtime::Host& host) {
        if (!pressed && host.virtual_now_us() >= 50'000) {
            pressed = true;
            host.press(KeyF1);
        }
    };
    Screen screen(backend, unpaced());
    TrapProgram program(screen);
    screen.run([&] {
        program.install(false);
        for (int i = 0; i < 400'000; ++i) {
            screen.poll();
        }
        screen.key_on();
        program.read = screen.input_chars(2);
    });
    EXPECT_TRUE(pressed);
    EXPECT_EQ(program.handler_runs, 0);
    EXPECT_EQ(program.read, "ab");
}

TEST(KeyTrap, f1_at_a_keyboard_wait_with_the_trap_disarmed_is_not_held) {
    // The program answers a key at once and arms the trap, well within the
    // time a held F1 would wait; an F1 pressed at the prompt still does
    // nothing, nor does one held from before the prompt.
    struct Case {
        char const* name;
        std::u32string first_bundle;
        bool f1_before_the_prompt;
    };
    for (auto const& c : {Case{"F1 at the prompt", f1() + U"a", false},
                          Case{"F1 held from before the prompt", U"a", true}}) {
        SCOPED_TRACE(c.name);
        test::FakeBackend backend;
        backend.bundles = {c.first_bundle, U"x", U"b"};
        bool pressed = false;
        backend.on_pump = [&](runtime::Host& host) {
            if (c.f1_before_the_prompt && !pressed && !host.waiting_for_keyboard()) {
                pressed = true;
                host.press(KeyF1);
            }
        };
        Screen screen(backend, unpaced());
        TrapProgram program(screen);
        screen.run([&] {
            program.install(false);
            for (int i = 0; i < 20'000; ++i) {
                screen.poll();
            }
            program.read = screen.input_chars(1);
            screen.key_on();
            for (int i = 0; i < 1'000; ++i) {
                screen.poll();
            }
            program.read += screen.input_chars(1);
        });
        EXPECT_EQ(pressed, c.f1_before_the_prompt);
        EXPECT_EQ(program.handler_runs, 0);
        EXPECT_EQ(program.read, "ax");
    }
}

TEST(KeyTrap, f1_typed_after_the_answer_at_the_same_frame_is_held_for_the_arming) {
    // "a" and F1 come in one pump of a keyboard wait (typed quickly, taken at
    // the same frame): the F1 follows the answer, so it pauses once the
    // program arms the trap, unless the program waits for the keyboard again
    // first.
    struct Case {
        char const* name;
        bool waits_again_before_arming;
        int handler_runs;
        char const* read;
    };
    for (auto const& c : {Case{"armed after the answer", false, 1, "ax"},
                          Case{"another prompt before the arming", true, 0, "abx"}}) {
        SCOPED_TRACE(c.name);
        test::FakeBackend backend;
        backend.bundles = {U"a" + f1(), U"b", U"x"};
        Screen screen(backend, unpaced());
        TrapProgram program(screen);
        screen.run([&] {
            program.install(false);
            program.read = screen.input_chars(1);
            if (c.waits_again_before_arming) {
                program.read += screen.input_chars(1);
            }
            screen.key_on();
            for (int i = 0; i < 1'000; ++i) {
                screen.poll();
            }
            program.read += screen.input_chars(1);
        });
        EXPECT_EQ(program.handler_runs, c.handler_runs);
        EXPECT_EQ(program.read, c.read);
    }
}

TEST(KeyTrap, second_f1_during_the_pause_is_not_queued) {
    // The second F1 comes while the handler waits with the trap disarmed; the
    // program arms the trap again soon after the pause.
    test::FakeBackend backend;
    backend.bundles = {f1(), f1(), U"x", U"a"};
    Screen screen(backend, unpaced());
    TrapProgram program(screen);
    screen.run([&] {
        program.install(true);
        program.read = screen.input_chars(1);
        screen.key_on();
        for (int i = 0; i < 100'000; ++i) {
            screen.poll();
        }
    });
    EXPECT_EQ(program.handler_runs, 1);
    EXPECT_EQ(program.read, "a");
}

TEST(KeyTrap, handler_never_runs_inside_itself) {
    test::FakeBackend backend;
    // F1 again while the handler waits, even with the trap armed again.
    backend.bundles = {f1(), f1(), U"x", U"a"};
    Screen screen(backend, unpaced());
    int runs = 0;
    int depth = 0;
    int max_depth = 0;
    screen.run([&] {
        screen.on_key_gosub([&] {
            ++runs;
            max_depth = std::max(max_depth, ++depth);
            screen.key_on();  // a careless handler that arms the trap itself
            std::string key;
            do {
                key = screen.inkey();
            } while (screen.equals(key, ""));
            --depth;
        });
        screen.key_on();
        screen.input_chars(1);
    });
    EXPECT_EQ(max_depth, 1);
    EXPECT_EQ(runs, 1);
}

TEST(KeyTrap, f1_never_reaches_the_character_queue) {
    test::FakeBackend backend;
    backend.bundles = {f1() + U"z"};
    Screen screen(backend, unpaced());
    std::string read;
    screen.run([&] { read = screen.input_chars(1); });
    EXPECT_EQ(read, "z");
}

TEST(KeyTrap, f1_pressed_mid_wait_pauses_at_the_next_poll_and_the_wait_goes_on) {
    test::FakeBackend backend;
    std::int64_t paused_at = -1;
    std::int64_t pressed_at = -1;
    backend.on_pump = [&](runtime::Host& host) {
        if (pressed_at < 0 && host.virtual_now_us() >= 100'000 && !host.waiting_for_keyboard()) {
            pressed_at = host.virtual_now_us();
            host.press(KeyF1);
        }
    };
    backend.bundles = {U"k"};
    Screen screen(backend, unpaced());
    int polls_after = 0;
    screen.run([&] {
        screen.on_key_gosub([&] {
            paused_at = screen.now_us();
            screen.key_off();
            std::string key;
            do {
                key = screen.inkey();
            } while (screen.equals(key, ""));
        });
        screen.key_on();
        for (int i = 0; i < 300'000; ++i) {
            screen.poll();
            ++polls_after;
        }
    });
    EXPECT_EQ(polls_after, 300'000);
    EXPECT_GE(paused_at, pressed_at);
    EXPECT_LE(paused_at, pressed_at + 2);
}

// The lesson's pause handler with the trap disarmed while the program draws
// (one line a millisecond) for `drawing` lines, then armed for a counted wait
// of 200000 polls; "armed" and "waited" mark the arming and the wait's end.
test::RunResult run_held(std::string keys, int drawing) {
    return test::run_part(std::move(keys), [drawing](Screen& rt, lesson::Lesson& lesson) {
        rt.on_key_gosub([&] { lesson.pause_handler(); });
        rt.key_off();
        for (int i = 0; i < drawing; ++i) {
            rt.line(0, 0, 10, 10, 15);
        }
        rt.key_on();
        rt.trace("armed");
        lesson::counted_wait(rt, lesson.state().MM, 1, 200000);
        rt.trace("waited");
    });
}

TEST(HeldF1, f1_held_across_the_drawing_pauses_the_wait_that_follows) {
    // F1 comes at the frame at 0.05 s, in the middle of 0.1 s of drawing.
    auto const run = run_held("{wait 0.05}{F1}x", 100);
    auto const key = run.events("key");
    ASSERT_EQ(key.size(), 2u);
    auto const armed_s = event_time(run.events("armed").at(0));
    EXPECT_LT(event_time(key[0]), armed_s);
    auto const pause = run.events("pause");
    ASSERT_EQ(pause.size(), 1u);
    EXPECT_NEAR(event_time(pause[0]), armed_s + 1e-6, 1e-9);
    auto const resume_s = event_time(run.events("resume").at(0));
    // The whole wait runs after the pause.
    EXPECT_NEAR(event_time(run.events("waited").at(0)) - resume_s, 0.2, 0.001);
    EXPECT_EQ(run.beeps, 1);
}

TEST(HeldF1, f1_held_longer_than_a_quarter_second_is_dropped) {
    struct Case {
        int drawing;
        std::size_t pauses;
    };
    // F1 at the frame at 0.05 s; the trap is armed at about 0.1 s or 0.4 s.
    for (auto const c : {Case{100, 1}, Case{400, 0}}) {
        SCOPED_TRACE(c.drawing);
        auto const run = run_held("{wait 0.05}{F1}", c.drawing);
        ASSERT_EQ(run.events("key").size(), 1u);
        EXPECT_EQ(run.events("pause").size(), c.pauses);
        if (c.pauses == 0) {
            EXPECT_EQ(run.events("waited").size(), 1u);
            EXPECT_EQ(run.beeps, 0);
        }
    }
}

TEST(HeldF1, f1_during_a_demonstration_step_drawing_pauses_the_lesson) {
    // Two points with 30 stored points: this F1 comes while a step draws.
    auto const run = test::run_keys("10{Enter}{wait 2.105}{F1}x", 5);
    auto const keys = run.events("key");
    auto const f1_key = std::find_if(keys.begin(), keys.end(), [](std::string const& line) {
        return test::text_field(line, "key") == "F1";
    });
    ASSERT_NE(f1_key, keys.end());
    auto const pause = run.events("pause");
    ASSERT_EQ(pause.size(), 1u);
    EXPECT_GT(event_time(pause[0]), event_time(*f1_key));
    EXPECT_LE(event_time(pause[0]) - event_time(*f1_key), 0.25);
    EXPECT_EQ(run.events("resume").size(), 1u);
    EXPECT_EQ(run.beeps, 1);
}

TEST(HeldF1, f1_at_a_prompt_with_the_trap_disarmed_does_nothing) {
    // Each F1 is answered by keys that bring a demonstration, which arms the
    // trap, within a few milliseconds.
    struct Case {
        char const* name;
        char const* keys;
        std::ptrdiff_t f1_keys;
        std::size_t pauses;
    };
    for (auto const& c : {
             Case{"at the end prompt", "10{Enter}{wait 12}{F1}910{Enter}{wait 1}", 1, 0},
             Case{"in a construction after the first pause", "1{F1}{Enter}{F1}0{Enter}{wait 1}", 2,
                  1},
         }) {
        SCOPED_TRACE(c.name);
        auto const run = test::run_keys(c.keys, 29);
        auto const keys = run.events("key");
        EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                                [](std::string const& line) {
                                    return test::text_field(line, "key") == "F1";
                                }),
                  c.f1_keys);
        EXPECT_EQ(run.events("pause").size(), c.pauses);
        EXPECT_EQ(run.beeps, static_cast<int>(c.pauses));
    }
}

}  // namespace
