#pragma once

// For the window tests: SDL's drivers that need no display or sound card, and
// the SDL events a real window would receive.

#include <SDL.h>

#include <cstdint>
#include <cstdlib>

namespace test {

// Makes the windows opened from here on use SDL's offscreen video driver and
// dummy audio driver, which run anywhere. The software renderer, without a GL
// framebuffer under it, gives the same pixels on every machine, with or
// without a GL driver; the end-to-end test covers GL.
inline void use_offscreen_sdl_drivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

inline SDL_Event text_event(char const* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    return event;
}

inline SDL_Event key_event(SDL_Keycode keycode, std::uint16_t modifiers = KMOD_NONE,
                           bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
    return event;
}

inline SDL_Event window_event(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    return event;
}

inline SDL_Event quit_event() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

}  // namespace test
