// Asks an X11 window to close, as a window manager's close button does: sends
// it the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol. For trying
// the window by hand in an X server without a window manager, where no other
// tool at hand sends that message.
//   close_window WINDOW_ID
// Exits 0 once the message was sent, 1 when it could not be.

#include <cstdlib>
#include <exception>
#include <iostream>

#include "x11_driver.h"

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
    try {
        x11_driver::Session x;
        if (!x.request_close(window)) {
            std::cerr << "close_window: cannot send the message to " << argv[1] << '\n';
            return 1;
        }
        return 0;
    } catch (std::exception const& error) {
        std::cerr << "close_window: " << error.what() << '\n';
        return 1;
    }
}
