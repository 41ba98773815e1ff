// Opens the lesson's window (the SDL backend, as the program does) in the X
// server of $DISPLAY, then makes the server answer a request of another
// connection of the same process with an error, as it answers SDL's wakeup
// message to a window that has just closed:
//   x11_error_helper message-to-closed-window | map-closed-window
// Prints "still running" and ends with status 0 when the error left the
// process running; 3 when no window could be opened.

#include <X11/Xlib.h>

#include <iostream>
#include <string>

#include "sdl_backend.h"

int main(int argc, char** argv) {
    std::string const mode = argc == 2 ? argv[1] : "";
    if (mode != "message-to-closed-window" && mode != "map-closed-window") {
        std::cerr << "usage: x11_error_helper message-to-closed-window|map-closed-window\n";
        return 2;
    }
    runtime::sdl2::WindowSettings settings;
    settings.caption = "x11_error_helper";
    settings.scale = 1;
    settings.mute = true;
    std::string error;
    auto window = runtime::sdl2::SdlBackend::open(settings, error);
    auto* const display = XOpenDisplay(nullptr);
    if (window == nullptr || display == nullptr) {
        std::cerr << "x11_error_helper: no window: " << error << '\n';
        return 3;
    }
    auto const closed =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(display, closed);
    if (mode == "message-to-closed-window") {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = closed;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 8;
        XSendEvent(display, closed, False, NoEventMask, &event);
    } else {
        XMapWindow(display, closed);
    }
    // The server's answer, and so the error handler, comes within this.
    XSync(display, False);
    std::cout << "still running" << std::endl;
    XCloseDisplay(display);
    window.reset();
    return 0;
}
