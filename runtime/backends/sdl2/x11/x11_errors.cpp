#include "x11/x11_errors.h"

#include <atomic>

#if LOCUS_SDL2_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace runtime::sdl2 {
namespace {

std::atomic<unsigned long> watched{0};
std::atomic<bool> watched_destroyed{false};
std::atomic<ConnectionLostHandler> connection_lost{nullptr};

}  // namespace

void watch_window(unsigned long window) {
    watched.store(window);
    watched_destroyed.store(false);
}

unsigned long watched_window_id() { return watched.load(); }

bool watched_window_destroyed() { return watched_destroyed.load(); }

void note_watched_window_destroyed() { watched_destroyed.store(true); }

void on_connection_lost(ConnectionLostHandler handler) { connection_lost.store(handler); }

#if LOCUS_SDL2_X11

namespace {

// Xlib's own, or whatever the process had before; never null, since Xlib
// hands back its default handler when none was set.
XErrorHandler previous_handler = nullptr;
XIOErrorHandler previous_io_handler = nullptr;

int handle_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    // The program never names a window or drawable it has not made, so an
    // error about its own window means that the window is gone; once it is,
    // so are the windows around it, and errors about them pass too. SDL
    // also translates coordinates with the windows around its own (the
    // window manager's frame in full screen), which go before the news of
    // its own end arrives: such an error names one of them, or a window
    // whose id SDL has not filled in.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        if (auto const window = watched.load(); window != 0 && error->resourceid == window) {
            watched_destroyed.store(true);
        }
        if (watched_destroyed.load() || error->request_code == X_TranslateCoords) {
            return 0;
        }
    }
    return previous_handler(display, error);
}

int handle_lost_connection(Display* display) {
    if (auto const handler = connection_lost.load()) {
        handler();
    }
    return previous_io_handler(display);
}

}  // namespace

void let_messages_to_closed_windows_pass() {
    auto const previous = XSetErrorHandler(handle_x_error);
    // A second window in the same process keeps the first one's chain.
    if (previous != handle_x_error) {
        previous_handler = previous;
    }
    auto const previous_io = XSetIOErrorHandler(handle_lost_connection);
    if (previous_io != handle_lost_connection) {
        previous_io_handler = previous_io;
    }
}

#else

void let_messages_to_closed_windows_pass() {}

#endif

}  // namespace runtime::sdl2
