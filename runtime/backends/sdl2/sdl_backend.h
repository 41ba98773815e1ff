#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/forwarding_backend.h"
#include "runtime/picture_scale.h"
#include "window_keys.h"
#include "window_opening.h"
#include "window_settings.h"

// SDL's window, for the tests that read its pixels back; what the backend
// keeps of SDL is its own.
struct SDL_Window;

namespace runtime::sdl2 {

struct WindowSettings : runtime::WindowSettings {
    // How long the sound device may stay open with nothing to play. An open
    // device is fed silence by SDL's audio thread, which wakes the process
    // at the device's period (some 47 times a second); resting, it is
    // closed, and opened again at the next beep.
    std::int64_t audio_rest_after_us = 1'000'000;
};

// The window's key for SDL's key code (an SDL_Keycode): the one place where
// SDL's key codes are mapped. Keypad Enter is Enter.
WindowKey window_key(std::int32_t keycode);

// What a key press does in the window (window_keys.h), with Alt taken from
// SDL's modifiers (an SDL_Keymod).
WindowKeyAction key_action(std::int32_t keycode, std::uint16_t modifiers, bool repeat);

// The window on the desktop, through SDL2: the picture centred in the window
// at the fit's size (scaled by the core's picture scaler into a streaming
// texture, updated where the picture changed), the keyboard and the beep.
// All of its SDL work happens in present, pump_events, sleep_until_us, beep
// and report_fatal, on the program's thread. Its sleeps wait for SDL's
// events, so that a closed window or a key is seen at once; it wakes for
// events on the video drivers whose wait wakes only for them (X11, Wayland,
// Windows, macOS), not on the offscreen and dummy ones, which would poll.
// Every call goes to what it keeps, which its code defines.
class SdlBackend final : public ForwardingBackend {
public:
    // Opens the window, shown black at once, and the audio device unless
    // muted; a missing audio device only silences the beep. Returns null
    // with the reason when no window can be opened.
    static std::unique_ptr<SdlBackend> open(WindowSettings settings, std::string& error);

    ~SdlBackend() override;
    SdlBackend(SdlBackend const&) = delete;
    SdlBackend& operator=(SdlBackend const&) = delete;

    bool fullscreen() const;
    FitMode fit() const;
    // Whether beeps can sound: an audio device was found, open now or at rest.
    bool has_audio() const;
    // Whether the device is open now (it rests when it has nothing to play).
    bool audio_open() const;
    std::int64_t frames_presented() const;
    // Sound queued and not yet played, in bytes of 16-bit mono samples.
    std::uint32_t queued_sound_bytes() const;
    // One beep's sound, in the same bytes; 0 without audio.
    std::uint32_t beep_bytes() const;

    // The window itself, as SDL knows it.
    SDL_Window* sdl_window() const;

private:
    friend desktop::WindowOpening;
    // The window, its renderer and texture, the scaler and the sound: all
    // that the backend keeps, defined with its code.
    class Window;

    explicit SdlBackend(std::unique_ptr<Window> window);

    std::unique_ptr<Window> m_window;
};

}  // namespace runtime::sdl2
