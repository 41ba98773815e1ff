#include "window_show.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <string_view>

#include "x11/stop_signals.h"
#include "x11/x11_errors.h"

#if LOCUS_SDL2_X11 && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <poll.h>
#define LOCUS_WINDOW_SHOW_X11 1
#endif

namespace runtime::sdl2 {

#if LOCUS_WINDOW_SHOW_X11

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest single wait for the X connection, so that a stop signal is
// seen within a frame.
constexpr milliseconds MapPollSlice{10};

}  // namespace

bool show_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        SDL_ShowWindow(window);
        return true;
    }
    auto* const display = info.info.x11.display;
    auto const xwindow = info.info.x11.window;
    watch_window(xwindow);

    auto const start = Clock::now();
    auto next_request = start;
    for (;;) {
        auto const now = Clock::now();
        if (now >= next_request) {
            XMapRaised(display, xwindow);
            XFlush(display);
            next_request = now + MapRequestInterval;
        }
        // A round trip: the server has handled the map by its answer, so
        // without a window manager the window is mapped at the first look.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, xwindow, &attributes) == 0 ||
            watched_window_destroyed()) {
            return false;
        }
        if (attributes.map_state != IsUnmapped) {
            // Mapped, so SDL's show does not wait (and gives the window the
            // focus where no window manager does).
            SDL_ShowWindow(window);
            return true;
        }
        if (stop_signal() != 0 || now - start >= MapWaitLimit) {
            return false;
        }
        auto const left =
            std::min({MapPollSlice, std::chrono::ceil<milliseconds>(next_request - now),
                      std::chrono::ceil<milliseconds>(start + MapWaitLimit - now)});
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 1)));
    }
}

bool destroys_watched_window(SDL_SysWMmsg const* message) {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    auto const& event = message->msg.x11.event;
    return event.type == DestroyNotify && event.xdestroywindow.window == watched_window_id();
}

#else

bool show_window(SDL_Window* window) {
    SDL_ShowWindow(window);
    return true;
}

bool destroys_watched_window(SDL_SysWMmsg const*) { return false; }

#endif

}  // namespace runtime::sdl2
