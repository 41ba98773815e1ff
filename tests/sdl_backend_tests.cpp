// The SDL2 window backend on its own: where the picture goes in a window of
// any size, the default window size, the key map, the beep's sound, the icon,
// and the events a real window turns into keys and closes (with SDL's
// offscreen video driver and dummy audio driver, which run anywhere).
#ifdef LOCUS_HAVE_SDL2

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/keys.h"
#include "runtime/palette.h"
#include "sdl2/beep_tone.h"
#include "sdl2/picture_fit.h"
#include "sdl2/program_icon.h"
#include "sdl2/sdl_backend.h"

namespace {

using runtime::Key;
using runtime::sdl2::fit_picture;
using runtime::sdl2::PictureRect;

TEST(SdlBackend, picture_fits_at_the_largest_whole_factor_centred_or_smoothly_below_1x) {
    struct Case {
        int width_px;
        int height_px;
        PictureRect expected;
    };
    Case const cases[] = {
        {640, 430, {0, 0, 640, 430, false}},
        // Wider than 2x but not tall enough for it: 1x, centred both ways.
        {1279, 900, {319, 235, 640, 430, false}},
        {1280, 860, {0, 0, 1280, 860, false}},
        // Full HD: 2x with bars on all four sides.
        {1920, 1080, {320, 110, 1280, 860, false}},
        // Tall and narrow: the width decides.
        {640, 1000, {0, 285, 640, 430, false}},
        {3840, 2160, {320, 5, 3200, 2150, false}},
        // Below 1x the picture keeps its proportions, scaled smoothly.
        {320, 430, {0, 107, 320, 215, true}},
        {639, 430, {0, 0, 639, 429, true}},
        {640, 215, {160, 0, 320, 215, true}},
        {1, 1, {0, 0, 1, 1, true}},
        // A minimised window has nothing to draw into.
        {0, 0, {0, 0, 0, 0, false}},
        {640, 0, {0, 0, 0, 0, false}},
    };
    for (auto const& c : cases) {
        auto const fit = fit_picture(c.width_px, c.height_px);
        SCOPED_TRACE(std::to_string(c.width_px) + "x" + std::to_string(c.height_px));
        EXPECT_EQ(fit.x_px, c.expected.x_px);
        EXPECT_EQ(fit.y_px, c.expected.y_px);
        EXPECT_EQ(fit.width_px, c.expected.width_px);
        EXPECT_EQ(fit.height_px, c.expected.height_px);
        EXPECT_EQ(fit.smooth, c.expected.smooth);
    }
}

TEST(SdlBackend, default_scale_is_the_largest_that_fits_in_ninety_percent_of_the_display) {
    struct Case {
        int width_px;
        int height_px;
        int scale;
    };
    Case const cases[] = {
        {1920, 1040, 2},                                // 1728 x 936 usable: 2x is 1280 x 860
        {1366, 728, 1},                                 // 2x would need 955 px of height
        {1423, 956, 2},                                 // 90% is 1280.7 x 860.4: 2x just fits
        {1422, 956, 1},                                 // 90% of 1422 is 1279.8: 2x does not fit
        {3840, 2100, 4},                                // 3456 x 1890: the height allows 4x
        {7680, 4320, 9}, {800, 600, 1}, {320, 200, 1},  // never below 1
        {0, 0, 1},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(runtime::sdl2::default_scale(c.width_px, c.height_px), c.scale)
            << c.width_px << "x" << c.height_px;
    }
}

TEST(SdlBackend, keys_map_to_control_characters_the_trap_and_the_full_screen_toggle) {
    struct Case {
        SDL_Keycode keycode;
        std::uint16_t modifiers;
        bool repeat;
        std::optional<Key> key;
        bool toggle;
    };
    Case const cases[] = {
        {SDLK_RETURN, KMOD_NONE, false, runtime::KeyEnter, false},
        {SDLK_KP_ENTER, KMOD_NONE, false, runtime::KeyEnter, false},
        {SDLK_RETURN, KMOD_NONE, true, runtime::KeyEnter, false},
        {SDLK_BACKSPACE, KMOD_NONE, false, runtime::KeyBackspace, false},
        // A held Backspace keeps deleting, as in any text field.
        {SDLK_BACKSPACE, KMOD_NONE, true, runtime::KeyBackspace, false},
        {SDLK_ESCAPE, KMOD_NONE, false, runtime::KeyEscape, false},
        {SDLK_TAB, KMOD_NONE, false, runtime::KeyTab, false},
        {SDLK_TAB, KMOD_LALT, false, std::nullopt, false},
        {SDLK_F1, KMOD_NONE, false, runtime::KeyF1, false},
        // A held F1 pauses once.
        {SDLK_F1, KMOD_NONE, true, std::nullopt, false},
        {SDLK_F11, KMOD_NONE, false, std::nullopt, true},
        {SDLK_F11, KMOD_NONE, true, std::nullopt, false},
        {SDLK_RETURN, KMOD_LALT, false, std::nullopt, true},
        {SDLK_KP_ENTER, KMOD_RALT, false, std::nullopt, true},
        {SDLK_RETURN, KMOD_LALT, true, std::nullopt, false},
        // Printable keys type through text input, not here.
        {SDLK_1, KMOD_NONE, false, std::nullopt, false},
        {SDLK_a, KMOD_LSHIFT, false, std::nullopt, false},
        {SDLK_F2, KMOD_NONE, false, std::nullopt, false},
    };
    for (auto const& c : cases) {
        auto const action = runtime::sdl2::key_action(c.keycode, c.modifiers, c.repeat);
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.keycode)) + " modifiers " +
                     std::to_string(c.modifiers) + (c.repeat ? " repeated" : ""));
        EXPECT_EQ(action.key, c.key);
        EXPECT_EQ(action.toggle_fullscreen, c.toggle);
    }
}

TEST(SdlBackend, beep_is_a_soft_faded_two_kilohertz_tone_followed_by_silence) {
    constexpr int RateHz = 48000;
    auto const samples = runtime::sdl2::beep_samples(RateHz);
    auto const tone =
        static_cast<std::size_t>(std::lround(runtime::sdl2::BeepToneSeconds * RateHz));
    auto const gap = static_cast<std::size_t>(std::lround(runtime::sdl2::BeepGapSeconds * RateHz));
    ASSERT_EQ(samples.size(), tone + gap);

    // The tone starts and ends at silence; the fade keeps the first and last
    // millisecond well below the full level.
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples[tone - 1], 0);
    auto peak = [&](std::size_t from, std::size_t to) {
        int result = 0;
        for (auto i = from; i < to; ++i) {
            result = std::max(result, std::abs(int{samples[i]}));
        }
        return result;
    };
    auto const full = peak(tone / 4, tone * 3 / 4);
    EXPECT_LE(full, 32767 * runtime::sdl2::BeepAmplitude + 1);
    EXPECT_GE(full, 32767 * runtime::sdl2::BeepAmplitude * 0.95);
    EXPECT_LT(peak(0, RateHz / 1000), full / 2);
    EXPECT_LT(peak(tone - RateHz / 1000, tone), full / 2);
    // Silence after the tone, so queued beeps stay apart.
    EXPECT_EQ(peak(tone, samples.size()), 0);

    // Two sign changes per period: 2 kHz over 0.1 s.
    int sign_changes = 0;
    for (std::size_t i = 1; i < tone; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++sign_changes;
        }
    }
    EXPECT_NEAR(sign_changes, 2 * runtime::sdl2::BeepFrequencyHz * runtime::sdl2::BeepToneSeconds,
                2);

    // Another device rate gives the same tone in time, not in samples.
    EXPECT_EQ(runtime::sdl2::beep_samples(44100).size(), 4410u + 2205u);
    EXPECT_TRUE(runtime::sdl2::beep_samples(0).empty());
}

TEST(SdlBackend, icon_shows_a_and_b_in_the_lesson_colours_on_a_rounded_black_square) {
    constexpr runtime::sdl2::IconLayout Layout;
    for (int const size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        auto const icon = runtime::sdl2::draw_program_icon(size);
        ASSERT_EQ(icon.size_px, size);
        ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(size * size));
        auto pixel_at = [&](double x, double y) {
            return icon.at(static_cast<int>(x * size), static_cast<int>(y * size));
        };
        // Rounded corners: transparent.
        EXPECT_EQ(icon.at(0, 0) >> 24, 0u);
        EXPECT_EQ(icon.at(size - 1, size - 1) >> 24, 0u);
        // The points, opaque, in the colours the lesson gives A and B.
        EXPECT_EQ(pixel_at(Layout.point_a_x, Layout.baseline_y),
                  0xff000000u | runtime::Palette[11]);
        EXPECT_EQ(pixel_at(Layout.point_b_x, Layout.baseline_y),
                  0xff000000u | runtime::Palette[13]);
        // The background between the parts is black.
        EXPECT_EQ(pixel_at(0.25, 0.2), 0xff000000u | runtime::Palette[0]);
    }
    EXPECT_EQ(runtime::sdl2::draw_program_icon(0).size_px, 0);
}

// Records what a backend tells the core.
class RecordingHost final : public runtime::Host {
public:
    // Keys are added in order of arrival and never taken out, so a test can compare the whole
    // string with what it expects. It also means key_queue_empty() turns false for good after the
    // first key.
    void press(Key key) override { keys.push_back(key); }
    void request_close() override { ++closes; }
    void request_stop(runtime::StopReason) override {}
    std::int64_t virtual_now_us() const override { return 0; }
    // The host claims to wait for a key at all times, with a clock that stands at 0, so what the
    // tests see comes from the events and not from the state of a lesson.
    bool waiting_for_keyboard() const override { return true; }
    bool key_queue_empty() const override { return keys.empty(); }
    runtime::RgbFrame const& picture() override { return frame; }
    std::string text_dump() const override { return {}; }

    std::u32string keys;
    int closes = 0;
    runtime::RgbFrame frame;
};

// Opens windows with SDL's drivers that need no display or sound card.
class SdlWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The software renderer, without a GL framebuffer under it, gives
        // the same pixels on every machine, with or without a GL driver;
        // the end-to-end test covers GL.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }

    std::unique_ptr<runtime::sdl2::SdlBackend> open(bool mute = false) {
        runtime::sdl2::WindowSettings settings;
        settings.caption = "test";
        settings.scale = 1;
        settings.mute = mute;
        std::string error;
        auto window = runtime::sdl2::SdlBackend::open(settings, error);
        EXPECT_NE(window, nullptr) << error;
        return window;
    }
};

SDL_Event text_event(char const* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    return event;
}

SDL_Event key_event(SDL_Keycode keycode, std::uint16_t modifiers = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event window_event(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    return event;
}

SDL_Event quit_event() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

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
    // One window serves all the rows, while each row gets a new host. A pump must therefore empty
    // the queue, since an event left behind would be counted in the next row.
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        // The event is copied because SDL_PushEvent takes a pointer to a non-const event, and the
        // rows are const.
        for (auto event : c.events) {
            // SDL_PushEvent returns 1 when the event was queued, 0 when it was filtered out and a
            // negative number on an error. Without this check, a row that expects no keys could
            // pass with nothing sent.
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        window->pump_events(host);
        EXPECT_EQ(host.keys, c.keys);
        EXPECT_EQ(host.closes, c.closes);
    }
}

TEST_F(SdlWindow, f11_and_alt_enter_toggle_full_screen_without_typing) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    // The checks below follow a toggle, so they only mean something if the window starts out of
    // full screen.
    ASSERT_FALSE(window->fullscreen());
    RecordingHost host;
    auto event = key_event(SDLK_F11);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_TRUE(window->fullscreen());
    // The other shortcut undoes what F11 did, which shows that both switch the same state. With
    // Alt held, Enter must also not arrive as a key, as the last check confirms.
    event = key_event(SDLK_RETURN, KMOD_LALT);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_FALSE(window->fullscreen());
    EXPECT_TRUE(host.keys.empty());
}

TEST_F(SdlWindow, beeps_queue_without_blocking_and_a_flood_is_capped) {
    auto window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->has_audio());
    // With a beep of 0 bytes the limits computed below would all be 0 and prove nothing.
    ASSERT_GT(window->beep_bytes(), 0u);
    // Three beeps in a row are queued one after the other; the device may
    // have played a little of the first by now.
    window->beep();
    window->beep();
    window->beep();
    // Three beeps less the played part of the first leave more than two. If a new beep replaced
    // the queued one, at most one would be there.
    EXPECT_GT(window->queued_sound_bytes(), 2 * window->beep_bytes());
    for (int i = 0; i < 100; ++i) {
        window->beep();
    }
    // About a second at most, plus the beep that crossed the limit.
    auto const second_bytes = window->beep_bytes() * 20 / 3;
    // The bound is about 7.7 beeps, while 103 were asked for, so a queue without a cap would go
    // far past it.
    EXPECT_LE(window->queued_sound_bytes(), second_bytes + window->beep_bytes());
}

TEST_F(SdlWindow, muted_window_has_no_audio_and_beeps_silently) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->has_audio());
    // Callers need not ask for audio first: a beep on a muted window has to be a harmless call
    // that queues nothing.
    window->beep();
    EXPECT_EQ(window->queued_sound_bytes(), 0u);
}

TEST_F(SdlWindow, presented_frame_is_shown_unchanged_and_redrawn_when_exposed) {
    auto window = open(true);
    ASSERT_NE(window, nullptr);
    window->keep_read_back(true);
    runtime::RgbFrame frame;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = runtime::Palette[i % 16];
    }
    window->present(frame);
    EXPECT_EQ(window->read_back().pixels, frame.pixels);
    EXPECT_EQ(window->frames_presented(), 1);

    window->present(runtime::RgbFrame{});
    // A different frame must change the read-back; otherwise the equal pictures above could come
    // from a stale copy.
    EXPECT_NE(window->read_back().pixels, frame.pixels);

    // Exposing the window redraws the last frame without a new one.
    window->keep_read_back(false);
    window->present(frame);
    window->keep_read_back(true);
    RecordingHost host;
    auto event = window_event(SDL_WINDOWEVENT_EXPOSED);
    SDL_PushEvent(&event);
    window->pump_events(host);
    EXPECT_EQ(window->read_back().pixels, frame.pixels);
    // Three calls of present() were made; the redraw for the exposed window does not count as a
    // frame.
    EXPECT_EQ(window->frames_presented(), 3);
}

}  // namespace

#endif  // LOCUS_HAVE_SDL2
