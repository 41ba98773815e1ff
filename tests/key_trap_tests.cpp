/*
 * Checks the F1 trap: when a key press runs the registered handler, and what the program reads
 * afterwards. The fake backend supplies the keys, from prepared bundles or from a pump callback,
 * and the program runs inside Screen::run. A handler takes keys from the same input as the
 * program, so the tests tell by the characters left over which of the two got each key.
 */
#include <gtest/gtest.h>

#include "fake_backend.h"
#include "harness.h"
#include "runtime/screen.h"

namespace {

using runtime::KeyF1;
using runtime::Screen;
using test::unpaced;

std::u32string f1() { return std::u32string(1, KeyF1); }

// The program of these tests: it registers a handler that counts its runs and
// reads one key, arms or leaves the trap as told, then reads characters.
struct TrapProgram {
    // Keeps a reference, so the screen has to outlive this object.
    explicit TrapProgram(Screen& on) : screen(on) {}

    Screen& screen;
    int handler_runs = 0;
    std::string read;

    // The handler captures this, so the object must stay where it is for as long as the screen can
    // run the handler.
    void install(bool arm) {
        screen.on_key_gosub([this] {
            ++handler_runs;
            // Disarms the trap and leaves it so; the program would have to call key_on again for
            // another F1 to count.
            screen.key_off();
            std::string key;
            // inkey gives an empty string while there is no key, so the loop holds the program
            // until one comes.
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

// The 100'000 polls after key_on give a remembered F1 ample chance to fire. None does, and "b" is
// still there for the second read.
TEST(KeyTrap, f1_while_disarmed_is_dropped_and_does_not_fire_later) {
    test::FakeBackend backend;
    backend.bundles = {f1(), U"a", U"b"};
    Screen screen(backend, unpaced());
    TrapProgram program(screen);
    screen.run([&] {
        program.install(false);
        program.read = screen.input_chars(1);
        screen.key_on();
        for (int i = 0; i < 100'000; ++i) {
            screen.poll();
        }
        program.read += screen.input_chars(1);
    });
    EXPECT_EQ(program.handler_runs, 0);
    EXPECT_EQ(program.read, "ab");
}

// The run count shows more than the depth does: with one run for two F1 presses, the second was
// dropped, not saved until the handler returned. Then "x" ends the handler's loop and "a" is left
// for the program.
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

// F1 and "z" arrive in one bundle, and no handler is registered, so F1 has to be filtered out even
// when there is nothing to run.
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
    // Presses F1 once, at the first pump from 100'000 us on that does not come from a keyboard
    // wait, so that it lands among the polls. The -1 in pressed_at marks that it is still to come.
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
    // The full count shows that the handler returned into the loop without costing it a pass.
    EXPECT_EQ(polls_after, 300'000);
    EXPECT_GE(paused_at, pressed_at);
    // A poll advances the virtual clock by 1 us, so the margin of 2 leaves room for the next poll
    // and hardly more.
    EXPECT_LE(paused_at, pressed_at + 2);
}

}  // namespace
