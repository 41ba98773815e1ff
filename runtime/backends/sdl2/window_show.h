#pragma once

#include <SDL.h>

#include <chrono>

namespace runtime::sdl2 {

// How long the window's start waits for the window system to map its window.
inline constexpr std::chrono::milliseconds MapWaitLimit{5000};
// How often the map is asked for again while it waits: a window manager that
// is just starting may miss the first request.
inline constexpr std::chrono::milliseconds MapRequestInterval{500};

// Shows the window without waiting for the window system for ever. SDL's own
// show waits on X11 for the map notification without a bound, which never
// comes from a window manager that is just starting; so on X11 the window is
// mapped here, the map asked for again now and then, and SDL is told only
// once the window is mapped, when it no longer waits. Returns whether the
// window is mapped; when it is not after the limit, or a stop signal came,
// the run goes on and SDL notes the map whenever it comes. On other video
// drivers, SDL's own show.
bool show_window(SDL_Window* window);

// Whether an event of the window system says that the watched window
// (x11/x11_errors.h) was destroyed by another client. Needs SDL_SYSWMEVENT
// enabled; false for every other event.
bool destroys_watched_window(SDL_SysWMmsg const* message);

}  // namespace runtime::sdl2
