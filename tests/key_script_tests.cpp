#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_backend.h"
#include "harness.h"
#include "headless/headless_backend.h"
#include "headless/key_script.h"
#include "runtime/screen.h"

namespace {

using runtime::headless::parse_key_script;
using runtime::headless::ScriptKey;
using runtime::headless::ScriptWait;

TEST(KeyScript, parses_characters_named_keys_and_items) {
    auto const parsed = parse_key_script(
        "1あ{Enter}{Space}{BS}{Esc}{Tab}{F1}{{{wait 0.25}{shot a.png}{text b.txt}{close}");
    ASSERT_EQ(parsed.error, "");
    auto const& items = parsed.script.items;
    ASSERT_EQ(items.size(), 13u);
    std::u32string keys;
    for (std::size_t i = 0; i < 9; ++i) {
        keys.push_back(std::get<ScriptKey>(items[i]).key);
    }
    EXPECT_EQ(keys, (std::u32string{U'1', U'あ', U'\r', U' ', U'\b', U'\x1b', U'\t', runtime::KeyF1,
                                    U'{'}));
    EXPECT_EQ(std::get<ScriptWait>(items[9]).duration_us, 250'000);
    EXPECT_EQ(std::get<runtime::headless::ScriptShot>(items[10]).path, "a.png");
    EXPECT_EQ(std::get<runtime::headless::ScriptText>(items[11]).path, "b.txt");
    EXPECT_TRUE(std::holds_alternative<runtime::headless::ScriptClose>(items[12]));
}

TEST(KeyScript, rejects_what_it_does_not_know) {
    for (auto const* bad : {"{Enter", "{enter}", "{wait}", "{wait -1}", "{wait 1e9}", "{wait nan}",
                            "{wait 1s}", "{shot}", "{F2}", "{}"}) {
        EXPECT_NE(parse_key_script(bad).error, "") << bad;
    }
}

// A program that animates for a while and then reads the keyboard, logging
// the virtual time of each key it gets.
struct Delivery {
    std::vector<std::pair<std::string, std::int64_t>> keys;
    std::vector<std::int64_t> pauses;
    int status = -1;
};

Delivery run_script(std::string const& script, std::int64_t animation_polls) {
    auto parsed = parse_key_script(script);
    runtime::headless::HeadlessBackend backend(std::move(parsed.script));
    runtime::ScreenOptions options;
    options.paced = false;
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

TEST(KeyScript, keys_wait_for_the_program_to_read_the_keyboard) {
    auto const delivery = run_script("ab", 2'000'000);
    ASSERT_EQ(delivery.keys.size(), 2u);
    EXPECT_EQ(delivery.keys[0].first, "a");
    // Each key came only after the two-second animation before its read.
    EXPECT_GE(delivery.keys[0].second, 2'000'000);
    EXPECT_GE(delivery.keys[1].second, 4'000'000);
    EXPECT_EQ(delivery.status, 0) << "a used-up script stops the run cleanly";
}

TEST(KeyScript, a_key_after_a_wait_arrives_mid_animation) {
    // The first read happens at 2 s; the wait starts once "a" was read, and
    // F1 comes 0.5 s later, in the middle of the next animation.
    auto const delivery = run_script("a{wait 0.5}{F1}x", 2'000'000);
    ASSERT_EQ(delivery.pauses.size(), 1u);
    auto const read_a = delivery.keys.at(0).second;
    EXPECT_GE(delivery.pauses[0], read_a + 500'000);
    EXPECT_LT(delivery.pauses[0], read_a + 500'000 + 16'667 + 2);
    EXPECT_LT(delivery.pauses[0], read_a + 2'000'000);
}

TEST(KeyScript, shot_and_text_items_write_the_current_screen) {
    test::TemporaryFolder const folder;
    auto const shot = (folder / "s.png").string();
    auto const text = (folder / "t.txt").string();
    auto parsed = parse_key_script("{shot " + shot + "}{text " + text + "}");
    runtime::headless::HeadlessBackend backend(std::move(parsed.script));
    runtime::ScreenOptions options;
    options.paced = false;
    runtime::Screen screen(backend, options);
    auto const status = screen.run([&] {
        screen.locate(2, 1);
        screen.print("距離", runtime::PrintEnd::Stay);
        screen.input_chars(1);
    });
    EXPECT_EQ(status, 0);
    EXPECT_GT(std::filesystem::file_size(shot), 100u);
    std::ifstream in(text);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, std::string(80, ' '));
    EXPECT_EQ(second, "  距離" + std::string(74, ' '));
}

TEST(KeyScript, a_shot_that_cannot_be_written_stops_the_run_with_a_message) {
    auto parsed = parse_key_script("{shot /nonexistent-folder/x.png}a");
    runtime::headless::HeadlessBackend backend(std::move(parsed.script));
    runtime::ScreenOptions options;
    options.paced = false;
    runtime::Screen screen(backend, options);
    testing::internal::CaptureStderr();
    screen.run([&] { screen.input_chars(1); });
    auto const errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(backend.write_error(), "");
    EXPECT_NE(errors.find("cannot write /nonexistent-folder/x.png"), std::string::npos);
}

TEST(KeyScript, close_ends_the_run_with_status_zero) {
    auto const delivery = run_script("a{close}b", 1000);
    EXPECT_EQ(delivery.status, 0);
    ASSERT_EQ(delivery.keys.size(), 1u);
}

}  // namespace
