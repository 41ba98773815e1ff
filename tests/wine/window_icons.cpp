/*
 * Opens a connection to the X server of its own, copies a window's whole icon property into images
 * and closes the connection again; a display that does not open gives an empty list.
 */
#include "window_icons.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace test {

std::vector<runtime::desktop::IconImage> window_icons(std::string const& display_name,
                                                      unsigned long window) {
    std::vector<runtime::desktop::IconImage> icons;
    auto* const display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        return icons;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 22,
                           False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Format 32 comes as longs, whatever their size.
        auto const* values = reinterpret_cast<unsigned long const*>(data);
        // Each icon is its width, its height, then its pixels: a 16x16 one takes 258 values, so
        // the next starts at i = 258. The first zero, non-square or cut-off entry ends the
        // reading, and the icons before it are kept.
        for (unsigned long i = 0; i + 2 <= items;) {
            auto const width = values[i];
            auto const height = values[i + 1];
            if (width == 0 || width != height || i + 2 + width * height > items) {
                break;
            }
            runtime::desktop::IconImage icon;
            icon.size_px = static_cast<int>(width);
            for (unsigned long p = 0; p < width * height; ++p) {
                icon.pixels.push_back(static_cast<std::uint32_t>(values[i + 2 + p]));
            }
            icons.push_back(std::move(icon));
            i += 2 + width * height;
        }
    }
    // Freed whatever the format was, and only after the pixels are copied.
    if (data != nullptr) {
        XFree(data);
    }
    XCloseDisplay(display);
    return icons;
}

}  // namespace test
