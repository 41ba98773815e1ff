#include "sdl2/x11_errors.h"

#if LOCUS_SDL2_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace runtime::sdl2 {

#if LOCUS_SDL2_X11

namespace {

// Xlib's own, or whatever the process had before; never null, since Xlib
// hands back its default handler when none was set.
XErrorHandler previous_handler = nullptr;

int handle_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    return previous_handler(display, error);
}

}  // namespace

void let_messages_to_closed_windows_pass() {
    auto const previous = XSetErrorHandler(handle_x_error);
    // A second window in the same process keeps the first one's chain.
    if (previous != handle_x_error) {
        previous_handler = previous;
    }
}

#else

void let_messages_to_closed_windows_pass() {}

#endif

}  // namespace runtime::sdl2
