// The sound device of the window, open only while it has something to play.
// SDL's audio thread feeds an open device silence at the device's period, so
// a device left open would wake the process some 47 times a second at a
// prompt where nothing else happens; a device with nothing to play for
// audio_rest_after_us is closed, and the next beep opens it again
// (SdlBackend::open_audio_device).
//
// A sound system that found no device at the start is shut down only when the
// program first waits for input. SDL's ALSA driver watches for new devices
// on a thread of its own that looks for its end once every 100 ms, and the
// shutdown waits for that thread: done at once, it held the first picture
// for up to a tenth of a second in about half the starts.

#include <algorithm>

#include "sdl_backend.h"

namespace runtime::sdl2 {
void SdlBackend::rest_audio() {
    if (m_audio == 0) {
        return;
    }
    if (SDL_GetQueuedAudioSize(m_audio) != 0) {
        m_audio_idle_from_us.reset();
        return;
    }
    auto const now_us = wall_now_us();
    if (!m_audio_idle_from_us) {
        // The device still plays what it took last; it rests from a while on.
        m_audio_idle_from_us = now_us;
    }
    if (now_us - *m_audio_idle_from_us >= m_settings.audio_rest_after_us) {
        SDL_CloseAudioDevice(m_audio);
        m_audio = 0;
        m_audio_idle_from_us.reset();
    }
}

std::optional<std::int64_t> SdlBackend::audio_rest_due_us() {
    if (m_audio == 0) {
        return std::nullopt;
    }
    auto const from_us = m_audio_idle_from_us.value_or(wall_now_us());
    return from_us + std::max<std::int64_t>(m_settings.audio_rest_after_us, 0);
}

void SdlBackend::shut_down_unused_audio() {
    if (m_audio_unused) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audio_unused = false;
    }
}

}  // namespace runtime::sdl2
