// The SDL2 window backend on its own: the key map, and the events a real
// window turns into keys and closes, its beeps and the frames it shows (with
// SDL's offscreen video driver and dummy audio driver, which run anywhere).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "fake_host.h"
#include "runtime/keys.h"
#include "runtime/palette.h"
#include "runtime/picture_scale.h"
#include "sdl_backend.h"
#include "sdl_offscreen.h"
#include "sdl_read_back.h"
#include "test_files.h"

namespace {

using runtime::Key;
using test::key_event;
using test::quit_event;
using test::text_event;
using test::window_event;

TEST(SdlBackend, sdl_key_codes_map_to_the_window_keys_and_alt_is_either_alt_key) {
    using runtime::WindowKey;
    struct Case {
        SDL_Keycode keycode;
        WindowKey key;
    };
    Case const cases[] = {
        {SDLK_RETURN, WindowKey::Enter},
        {SDLK_RETURN2, WindowKey::Enter},
        {SDLK_KP_ENTER, WindowKey::Enter},
        {SDLK_BACKSPACE, WindowKey::Backspace},
        {SDLK_ESCAPE, WindowKey::Escape},
        {SDLK_TAB, WindowKey::Tab},
        {SDLK_F1, WindowKey::F1},
        {SDLK_F9, WindowKey::F9},
        {SDLK_F11, WindowKey::F11},
        {SDLK_F12, WindowKey::F12},
        {SDLK_PRINTSCREEN, WindowKey::PrintScreen},
        // Printable keys type through text input, not here.
        {SDLK_1, WindowKey::Other},
        {SDLK_a, WindowKey::Other},
        {SDLK_KP_1, WindowKey::Other},
        {SDLK_F2, WindowKey::Other},
        {SDLK_F10, WindowKey::Other},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(runtime::sdl2::window_key(c.keycode), c.key) << SDL_GetKeyName(c.keycode);
    }
    for (auto const alt : {KMOD_LALT, KMOD_RALT, KMOD_ALT}) {
        auto const action = runtime::sdl2::key_action(SDLK_KP_ENTER, alt, false);
        EXPECT_TRUE(action.toggle_fullscreen) << "modifiers " << alt;
        EXPECT_EQ(action.key, std::nullopt) << "modifiers " << alt;
    }
    for (auto const other : {KMOD_NONE, KMOD_LSHIFT, KMOD_RCTRL, KMOD_NUM, KMOD_LGUI}) {
        auto const action = runtime::sdl2::key_action(SDLK_RETURN, other, false);
        EXPECT_FALSE(action.toggle_fullscreen) << "modifiers " << other;
        EXPECT_EQ(action.key, runtime::KeyEnter) << "modifiers " << other;
    }
}

// Opens windows with SDL's drivers that need no display or sound card.
class SdlWindowFixture : public testing::Test {
protected:
    void SetUp() override { test::use_offscreen_sdl_drivers(); }

    std::unique_ptr<runtime::sdl2::SdlBackend> open(bool mute = false,
                                                    runtime::FitMode fit = runtime::FitMode::Sharp,
                                                    std::int64_t audio_rest_after_us = 1'000'000) {
        runtime::sdl2::WindowSettings settings;
        settings.caption = "test";
        settings.scale = 1;
        settings.mute = mute;
        settings.fit = fit;
        settings.audio_rest_after_us = audio_rest_after_us;
        std::string error;
        auto window = runtime::sdl2::SdlBackend::open(settings, error);
        EXPECT_NE(window, nullptr) << error;
        return window;
    }
};

using SdlWindow = SdlWindowFixture;

TEST_F(SdlWindow, events_become_keys_and_close_requests_once_each) {
    struct Case {
        char const* what;
        std::vector<SDL_Event> events;
        std::u32string keys;
        int closes;
    };
    std::vector<Case> const cases = {
        {"ASCII text", {text_event("1")}, U"1", 0},
        // An input method commits several characters, full-width ones too.
        {"full-width text", {text_event("１２")}, U"１２", 0},
        {"text with a control character", {text_event("a\rb")}, U"ab", 0},
        {"Enter", {key_event(SDLK_RETURN)}, U"\r", 0},
        {"keypad Enter", {key_event(SDLK_KP_ENTER)}, U"\r", 0},
        {"Backspace held",
         {key_event(SDLK_BACKSPACE), key_event(SDLK_BACKSPACE, KMOD_NONE, true)},
         U"\b\b",
         0},
        {"Esc and Tab", {key_event(SDLK_ESCAPE), key_event(SDLK_TAB)}, U"\x1b\t", 0},
        {"F1 held",
         {key_event(SDLK_F1), key_event(SDLK_F1, KMOD_NONE, true)},
         std::u32string(1, runtime::KeyF1),
         0},
        // A digit key gives its character through text input only.
        {"digit key and its text", {key_event(SDLK_8), text_event("8")}, U"8", 0},
        {"close button", {window_event(SDL_WINDOWEVENT_CLOSE)}, U"", 1},
        {"quit", {quit_event()}, U"", 1},
        {"exposed", {window_event(SDL_WINDOWEVENT_EXPOSED)}, U"", 0},
    };
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeHost host;
        for (auto event : c.events) {
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        window->pump_events(host);
        EXPECT_EQ(host.pressed, c.keys);
        EXPECT_EQ(host.closes, c.closes);
    }
}

TEST_F(SdlWindow, f11_and_alt_enter_toggle_full_screen_without_typing) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->fullscreen());
    test::FakeHost host;
    auto event = key_event(SDLK_F11);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_TRUE(window->fullscreen());
    event = key_event(SDLK_RETURN, KMOD_LALT);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_TRUE(host.pressed.empty());
}

// Drummed on or held down, a window key is answered once for all its
// presses that one pump takes: F11 and Alt+Enter are the same toggle, F12 and
// Print Screen the same save.
TEST_F(SdlWindow, window_keys_pressed_again_within_one_pump_are_answered_once) {
    struct Case {
        char const* what;
        std::vector<SDL_Event> events;
        bool fullscreen;
        runtime::FitMode fit;
        std::size_t pictures;
        std::u32string keys;
    };
    auto const f11 = key_event(SDLK_F11);
    auto const alt_enter = key_event(SDLK_RETURN, KMOD_LALT);
    auto const f9 = key_event(SDLK_F9);
    auto const f12 = key_event(SDLK_F12);
    auto const print = key_event(SDLK_PRINTSCREEN);
    std::vector<Case> const cases = {
        {"F11 three times", {f11, f11, f11}, true, runtime::FitMode::Sharp, 0, U""},
        {"F11 and Alt+Enter", {f11, alt_enter}, true, runtime::FitMode::Sharp, 0, U""},
        {"F9 twice", {f9, f9}, false, runtime::FitMode::Whole, 0, U""},
        {"F12 and Print Screen, twice each",
         {f12, print, f12, print},
         false,
         runtime::FitMode::Sharp,
         1,
         U""},
        {"each window key twice, a digit between",
         {f11, f9, f12, text_event("7"), f12, f9, f11},
         true,
         runtime::FitMode::Whole,
         1,
         U"7"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        test::TemporaryFolder const pictures;
        setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
        auto window = open(true);
        ASSERT_NE(window, nullptr);
        test::FakeHost host;
        for (auto event : c.events) {
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        window->pump_events(host);
        EXPECT_EQ(window->fullscreen(), c.fullscreen);
        EXPECT_EQ(window->fit(), c.fit);
        auto const saved = std::distance(std::filesystem::directory_iterator(pictures.path()),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(static_cast<std::size_t>(saved), c.pictures);
        EXPECT_EQ(host.pressed, c.keys) << "the lesson's keys go on as they came";
    }
    unsetenv("XDG_PICTURES_DIR");
}

// A sound system that finds no device (here SDL's disk driver, whose file
// cannot be made) stays up until the program first waits for an event, so
// that the first picture does not wait for its shutdown.
TEST_F(SdlWindow, a_sound_system_without_a_device_is_shut_down_at_the_first_wait) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/nonexistent/locus-test-sound", 1);
    auto window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->has_audio());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    auto event = window_event(SDL_WINDOWEVENT_EXPOSED);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    window->wait_for_event();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    window->beep();
    EXPECT_EQ(window->queued_sound_bytes(), 0u);
    unsetenv("SDL_DISKAUDIOFILE");
}

TEST_F(SdlWindow, beeps_queue_without_blocking_and_a_flood_is_capped) {
    auto window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->has_audio());
    ASSERT_GT(window->beep_bytes(), 0u);
    // Three beeps in a row are queued one after the other; the device may
    // have played a little of the first by now.
    window->beep();
    window->beep();
    window->beep();
    EXPECT_GT(window->queued_sound_bytes(), 2 * window->beep_bytes());
    for (int i = 0; i < 100; ++i) {
        window->beep();
    }
    // About a second at most, plus the beep that crossed the limit.
    auto const second_bytes = window->beep_bytes() * 20 / 3;
    EXPECT_LE(window->queued_sound_bytes(), second_bytes + window->beep_bytes());
}

TEST_F(SdlWindow, sound_device_rests_with_nothing_to_play_and_a_beep_opens_it_again) {
    // Resting at once: the first look at an empty queue starts the rest, the
    // next closes the device.
    auto window = open(false, runtime::FitMode::Sharp, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->has_audio());
    EXPECT_TRUE(window->audio_open());
    test::FakeHost host;
    window->pump_events(host);
    window->pump_events(host);
    EXPECT_FALSE(window->audio_open()) << "an open device wakes the process for silence";
    EXPECT_TRUE(window->has_audio());
    EXPECT_EQ(window->queued_sound_bytes(), 0u);

    window->beep();
    ASSERT_TRUE(window->audio_open());
    EXPECT_GT(window->queued_sound_bytes(), 0u);
    // While the beep is queued the device stays open.
    window->pump_events(host);
    window->pump_events(host);
    EXPECT_TRUE(window->audio_open());
}

TEST_F(SdlWindow, wait_for_an_event_ends_when_the_sound_device_is_due_to_rest) {
    // Nothing but the rest is due: the wait returns, the device closed,
    // instead of blocking for ever beside an open device.
    auto window = open(false, runtime::FitMode::Sharp, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->audio_open());
    window->wait_for_event();
    window->wait_for_event();
    EXPECT_FALSE(window->audio_open());
}

TEST_F(SdlWindow, muted_window_has_no_audio_and_beeps_silently) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->has_audio());
    window->beep();
    EXPECT_EQ(window->queued_sound_bytes(), 0u);
}

TEST_F(SdlWindow, presented_frame_is_shown_unchanged_and_redrawn_when_exposed) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    runtime::RgbFrame frame;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = runtime::Palette[i % 16];
    }
    window->present(frame);
    EXPECT_EQ(test::shown_picture(*window).pixels, frame.pixels);
    EXPECT_EQ(window->frames_presented(), 1);

    window->present(runtime::RgbFrame{});
    EXPECT_NE(test::shown_picture(*window).pixels, frame.pixels);

    // Exposing the window redraws the last frame without a new one.
    window->present(frame);
    test::black_out(window->sdl_window());
    ASSERT_NE(test::shown_picture(*window).pixels, frame.pixels);
    test::FakeHost host;
    auto event = window_event(SDL_WINDOWEVENT_EXPOSED);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_EQ(test::shown_picture(*window).pixels, frame.pixels);
    EXPECT_EQ(window->frames_presented(), 3);
}

// A picture in which every pixel differs from its neighbours.
runtime::RgbFrame striped_frame(std::uint32_t shift) {
    runtime::RgbFrame frame;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = runtime::Palette[(i + i / 640 + shift) % 16];
    }
    return frame;
}

runtime::RgbFrame scaled_frame(runtime::RgbFrame const& source, runtime::FitMode mode, int width_px,
                               int height_px) {
    auto const fit = runtime::fit_picture(width_px, height_px, mode);
    runtime::RgbFrame out;
    out.width = fit.width_px;
    out.height = fit.height_px;
    out.pixels.assign(static_cast<std::size_t>(fit.width_px) * fit.height_px, 0);
    runtime::scale_picture(source, fit.width_px, fit.height_px, out.pixels.data(),
                           static_cast<std::size_t>(fit.width_px));
    return out;
}

void resize_window(runtime::sdl2::SdlBackend& window, int width_px, int height_px) {
    SDL_SetWindowSize(window.sdl_window(), width_px, height_px);
    test::FakeHost host;
    window.pump_events(host);
}

TEST_F(SdlWindow, a_resized_window_shows_the_scaled_picture_and_f9_switches_the_fit) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->fit(), runtime::FitMode::Sharp);
    auto const frame = striped_frame(0);
    window->present(frame);
    resize_window(*window, 1366, 768);
    ASSERT_EQ(test::shown_picture(*window).width, 1143) << "the picture fills the height";
    EXPECT_EQ(test::shown_picture(*window).pixels,
              scaled_frame(frame, runtime::FitMode::Sharp, 1366, 768).pixels);

    test::FakeHost host;
    auto event = key_event(SDLK_F9);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_EQ(window->fit(), runtime::FitMode::Whole);
    EXPECT_TRUE(host.pressed.empty()) << "F9 is not a key of the lesson";
    EXPECT_EQ(test::shown_picture(*window).width, 640);
    EXPECT_EQ(test::shown_picture(*window).pixels, frame.pixels);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_EQ(window->fit(), runtime::FitMode::Sharp);
    EXPECT_EQ(test::shown_picture(*window).width, 1143);
}

TEST_F(SdlWindow, frames_that_change_in_part_show_as_the_whole_frame_scaled) {
    for (auto const mode : {runtime::FitMode::Sharp, runtime::FitMode::Whole}) {
        SCOPED_TRACE(mode == runtime::FitMode::Sharp ? "sharp" : "whole");
        auto window = open(true, mode);
        ASSERT_NE(window, nullptr);
        resize_window(*window, 1000, 900);
        auto frame = striped_frame(3);
        window->present(frame);
        // A dot, a box and the corners, one after the other.
        std::pair<int, int> const dots[] = {{320, 200}, {0, 0}, {639, 429}, {639, 0}, {17, 300}};
        for (auto const& [x, y] : dots) {
            for (int dy = 0; dy < (x == 17 ? 30 : 1); ++dy) {
                for (int dx = 0; dx < (x == 17 ? 50 : 1); ++dx) {
                    frame.pixels[static_cast<std::size_t>(y + dy) * 640 + x + dx] ^= 0xffffff;
                }
            }
            window->present(frame);
            EXPECT_EQ(test::shown_picture(*window).pixels,
                      scaled_frame(frame, mode, 1000, 900).pixels)
                << "after the change at " << x << ", " << y;
        }
    }
}

TEST_F(SdlWindow, a_window_too_large_to_draw_into_keeps_its_picture_until_it_is_smaller) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    auto const first = striped_frame(1);
    window->present(first);
    // 20000x20000 would be a surface of 1.6 GB, which reading the window
    // back would ask for too: the picture is looked at once it is smaller.
    resize_window(*window, 20000, 20000);
    auto const second = striped_frame(2);
    window->present(second);
    EXPECT_EQ(window->frames_presented(), 2);
    resize_window(*window, 1280, 860);
    EXPECT_EQ(test::shown_picture(*window).pixels,
              scaled_frame(second, runtime::FitMode::Sharp, 1280, 860).pixels);
}

}  // namespace
