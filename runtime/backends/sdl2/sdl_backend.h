#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "caption_notice.h"
#include "runtime/backend.h"
#include "runtime/picture_scale.h"
#include "window_opening.h"
#include "window_settings.h"

namespace runtime::sdl2 {

struct WindowSettings : runtime::WindowSettings {
    // How long the sound device may stay open with nothing to play. An open
    // device is fed silence by SDL's audio thread, which wakes the process
    // at the device's period (some 47 times a second); resting, it is
    // closed, and opened again at the next beep.
    std::int64_t audio_rest_after_us = 1'000'000;
};

using KeyAction = runtime::WindowKeyAction;
using runtime::WindowKeysPressed;

// The one place where keys are mapped: Enter (both), Backspace, Esc and Tab
// give their control characters, F1 goes to the trap, F11 and Alt+Enter
// toggle full screen, F9 switches the fit between sharp and whole, Print
// Screen and F12 save the picture. A held key repeats, except F1, the toggles
// and the saving.
// Everything else gives nothing here.
KeyAction key_action(SDL_Keycode keycode, std::uint16_t modifiers, bool repeat);

// The window on the desktop, through SDL2: the picture centred in the window
// at the fit's size (scaled by the core's picture scaler into a streaming
// texture, updated where the picture changed), the keyboard and the beep. All of its SDL
// work happens in present, pump_events, sleep_until_us, beep and
// report_fatal, on the program's thread.
class SdlBackend final : public Backend {
public:
    // Opens the window, shown black at once, and the audio device unless
    // muted; a missing audio device only silences the beep. Returns null
    // with the reason when no window can be opened.
    static std::unique_ptr<SdlBackend> open(WindowSettings settings, std::string& error) {
        return desktop::WindowOpening::open<SdlBackend>(std::move(settings), error);
    }

    ~SdlBackend() override;
    SdlBackend(SdlBackend const&) = delete;
    SdlBackend& operator=(SdlBackend const&) = delete;

    void present(RgbFrame const& frame) override;
    void pump_events(Host& host) override;
    void beep() override;
    std::int64_t wall_now_us() override;
    // Waits for SDL events until the deadline, so that a closed window or a
    // key is seen at once; returns early when one arrives.
    void sleep_until_us(std::int64_t wall_deadline_us) override;
    // On the video drivers whose wait for events wakes only for events (X11,
    // Wayland, Windows, macOS); not on the offscreen and dummy ones, which
    // would poll.
    bool wakes_for_events() const override { return m_wakes_for_events; }
    // Blocks in SDL's wait for events, without a timeout.
    void wait_for_event() override;
    void report_fatal(std::string_view message) override;

    bool fullscreen() const { return m_fullscreen; }
    FitMode fit() const { return m_fit; }
    // Whether beeps can sound: an audio device was found, open now or at rest.
    bool has_audio() const { return m_audio_found; }
    // Whether the device is open now (it rests when it has nothing to play).
    bool audio_open() const { return m_audio != 0; }
    std::int64_t frames_presented() const { return m_frames_presented; }
    // Sound queued and not yet played, in bytes of 16-bit mono samples.
    std::uint32_t queued_sound_bytes() const;
    // One beep's sound, in the same bytes; 0 without audio.
    std::uint32_t beep_bytes() const {
        return static_cast<std::uint32_t>(m_beep_samples.size() * sizeof(std::int16_t));
    }

    // The window itself, as SDL knows it.
    SDL_Window* sdl_window() const { return m_window; }

private:
    friend desktop::WindowOpening;

    explicit SdlBackend(WindowSettings settings);
    // The window, painted black and shown, with its renderer: false with the
    // reason when there is no display or SDL cannot make them.
    bool create_window(std::string& error);
    // SDL's settings for a lesson window, given before video starts.
    static void set_hints();
    // Starts SDL's video on a driver that shows a window (or one the tests
    // asked for); false with the reason where there is none.
    bool start_video(std::string& error);
    // The new window's whole factor, for the screen SDL reports.
    int choose_scale() const;
    // The hidden window at `scale`, with its limits and icon.
    bool make_window(int scale, std::string& error);
    // The renderer, the black first frame drawn, and the window shown.
    bool show_black_window(std::string& error);
    // Which events SDL queues, and text input on.
    static void choose_events();
    void open_audio();
    // Opens the device (again); false where it cannot be opened.
    bool open_audio_device();
    // Closes the device once it has had nothing to play for a while.
    void rest_audio();
    // Shuts down the sound system opened without a device, if it is still up.
    void shut_down_unused_audio();
    // The wall time by which rest_audio() should look again; none when the
    // device is closed.
    std::optional<std::int64_t> audio_rest_due_us();
    // Makes the texture the scaled size and brings it up to date with the
    // scaler's frame; false when there is no texture to show.
    bool upload_frame(PictureRect const& size);
    // Whether the drawable is too large to be drawn into: see redraw.
    bool drawable_too_large(int width_px, int height_px) const;
    void limit_window_size();
    // Draws the last frame into the window and shows it.
    void redraw();
    void toggle_fullscreen();
    void toggle_fit();
    // Whether a stop signal has come; if so, asks the host to stop.
    bool stopping(Host& host);
    void handle_event(SDL_Event const& event, Host& host, WindowKeysPressed& window_keys);
    // Lesson keys go to the host at once; the window's own are noted.
    void handle_key_down(SDL_KeyboardEvent const& event, Host& host,
                         WindowKeysPressed& window_keys);
    void handle_window_event(SDL_WindowEvent const& event, Host& host);
    // Each window key the pump took, once, unless a stop signal came.
    void answer_window_keys(WindowKeysPressed const& window_keys, Host& host);
    // Saves the picture and says so in the caption for a while, and in the
    // black margin around the picture where there is one.
    void save_picture(Host& host);
    void restore_caption();
    // Draws the notice of a save into the margin of a drawable of the size
    // given, whose picture lies at `fit`, while one shows and a margin holds it.
    void draw_margin_notice(int width_px, int height_px, PictureRect const& fit);
    // Lets the notice's texture go (it is made again when next drawn).
    void forget_margin_notice();

    WindowSettings m_settings;
    bool m_video_started = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_texture_width_px = 0;
    int m_texture_height_px = 0;
    PictureScaler m_scaler;
    FitMode m_fit = FitMode::Sharp;
    // False for SDL's drivers that draw into memory, which have no screen.
    bool m_on_screen = true;
    int m_largest_screen_width = 0;
    int m_largest_screen_height = 0;
    SDL_AudioDeviceID m_audio = 0;
    bool m_audio_found = false;
    // The sound system is up although it found no device; it is shut down at
    // the first wait for an event (sdl_audio_rest.cpp).
    bool m_audio_unused = false;
    // When the open device was first seen with nothing left to play.
    std::optional<std::int64_t> m_audio_idle_from_us;
    std::vector<std::int16_t> m_beep_samples;
    std::uint32_t m_beep_bytes_per_second = 0;
    bool m_fullscreen = false;
    bool m_wakes_for_events = false;
    // The part of the scaled picture not yet in the texture.
    PictureRect m_changed;
    std::int64_t m_frames_presented = 0;
    // The caption's notice of a saved picture.
    desktop::CaptionNotice m_caption_notice;
    // The notice in the margin as last drawn: its texture, its words and
    // where it went.
    SDL_Texture* m_notice_texture = nullptr;
    std::string m_notice_words;
    PictureRect m_notice_where;
};

}  // namespace runtime::sdl2
