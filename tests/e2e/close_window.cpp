// Asks an X11 window to close, as a window manager's close button does: sends
// it the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol. The
// end-to-end test runs in an X server without a window manager, where no
// other tool at hand sends that message.
//   close_window WINDOW_ID
// Exits 0 once the message was sent, 1 when it could not be.

#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: close_window WINDOW_ID\n";
        return 2;
    }
    char* end = nullptr;
    auto const window = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || window == 0) {
        std::cerr << "close_window: invalid window id " << argv[1] << '\n';
        return 2;
    }
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "close_window: cannot open the display\n";
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    auto const sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}
