// The headless backend types a key script into the program: each key when the
// program next waits for the keyboard, a key after a wait as soon as the
// wait is over, and shots and text dumps of the screen as it stands.

#include "headless_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "key_script.h"
#include "runtime/screen.h"

namespace {

using runtime::headless::parse_key_script;

// A program that animates for a while and then reads the keyboard, logging
// the virtual time of each key it gets.
struct Delivery {
    std::vector<std::pair<std::string, std::int64_t>> keys;
    std::vector<std::int64_t> pauses;
    int status = -1;
};

Delivery run_script(std::string const& script, std::int64_t animation_polls) {
    auto parsed = parse_key_script(script);
    std::ostringstream errors;
    runtime::headless::HeadlessBackend backend(std::move(parsed.script), errors);
    auto options = test::unpaced();
    options.max_virtual_us = 60'000'000;
    runtime::Screen screen(backend, options);
    Delivery delivery;
    delivery.status = screen.run([&] {
        screen.on_key_gosub([&] {
            delivery.pauses.push_back(screen.now_us());
            screen.key_off();
            std::string key;
            do {
                key = screen.inkey();
            } while (screen.equals(key, ""));
        });
        for (;;) {
            screen.key_on();
            for (std::int64_t i = 0; i < animation_polls; ++i) {
                screen.poll();
            }
            auto const key = screen.input_chars(1);
            delivery.keys.emplace_back(key, screen.now_us());
        }
    });
    return delivery;
}

TEST(HeadlessBackend, keys_wait_for_the_program_to_read_the_keyboard) {
    auto const delivery = run_script("ab", 2'000'000);
    ASSERT_EQ(delivery.keys.size(), 2u);
    EXPECT_EQ(delivery.keys[0].first, "a");
    // Each key came only after the two-second animation before its read.
    EXPECT_GE(delivery.keys[0].second, 2'000'000);
    EXPECT_GE(delivery.keys[1].second, 4'000'000);
    EXPECT_EQ(delivery.status, 0) << "a used-up script stops the run cleanly";
}

TEST(HeadlessBackend, a_key_after_a_wait_arrives_mid_animation) {
    // The first read happens at 2 s; the wait starts once "a" was read, and
    // F1 comes 0.5 s later, in the middle of the next animation.
    auto const delivery = run_script("a{wait 0.5}{F1}x", 2'000'000);
    ASSERT_EQ(delivery.pauses.size(), 1u);
    auto const read_a = delivery.keys.at(0).second;
    EXPECT_GE(delivery.pauses[0], read_a + 500'000);
    EXPECT_LT(delivery.pauses[0], read_a + 500'000 + 16'667 + 2);
    EXPECT_LT(delivery.pauses[0], read_a + 2'000'000);
}

TEST(HeadlessBackend, shot_and_text_items_write_the_current_screen) {
    test::TemporaryFolder const folder;
    auto const shot = (folder / "s.png").string();
    auto const text = (folder / "t.txt").string();
    auto parsed = parse_key_script("{shot " + shot + "}{text " + text + "}");
    std::ostringstream errors;
    runtime::headless::HeadlessBackend backend(std::move(parsed.script), errors);
    runtime::Screen screen(backend, test::unpaced());
    auto const status = screen.run([&] {
        screen.locate(2, 1);
        screen.print("距離", runtime::PrintEnd::Stay);
        screen.input_chars(1);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
    std::ifstream in(text);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, std::string(80, ' '));
    EXPECT_EQ(second, "  距離" + std::string(74, ' '));
}

// On the stream the backend was given, in the program's words, and nothing
// on the process's own standard error; the items after it do not run.
TEST(HeadlessBackend, a_file_that_cannot_be_written_stops_the_run_with_a_message) {
    struct Case {
        char const* item;
        char const* told;
    };
    Case const cases[] = {
        {"{shot /nonexistent-folder/x.png}",
         "locus: cannot write /nonexistent-folder/x.png: No such file or directory\n"},
        {"{text /nonexistent-folder/x.txt}",
         "locus: cannot write /nonexistent-folder/x.txt: No such file or directory\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.item);
        auto parsed = parse_key_script(std::string(c.item) + "a{shot /nonexistent-folder/y.png}");
        std::ostringstream errors;
        runtime::headless::HeadlessBackend backend(std::move(parsed.script), errors);
        runtime::Screen screen(backend, test::unpaced());
        testing::internal::CaptureStderr();
        int keys_read = 0;
        screen.run([&] {
            screen.input_chars(1);
            ++keys_read;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(errors.str(), c.told);
        EXPECT_EQ("locus: " + backend.write_error() + "\n", c.told);
        EXPECT_EQ(keys_read, 0) << "the run stopped at the item";
    }
}

TEST(HeadlessBackend, close_ends_the_run_with_status_zero) {
    auto const delivery = run_script("a{close}b", 1000);
    EXPECT_EQ(delivery.status, 0);
    ASSERT_EQ(delivery.keys.size(), 1u);
}

}  // namespace
