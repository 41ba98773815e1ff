/*
 * Drives X clients from outside over Xlib and XTest: finds windows, reads their properties and
 * pixels, and sends keys, clicks and close requests. Session owns one connection, and its State
 * holds the helpers the public methods share. The server answers asynchronously, so requests on
 * windows that may vanish run under an ErrorTrap, and waits repeat a look until a deadline.
 * HeldMaps takes the window manager's place on a connection of its own to hold back maps, and
 * VirtualServer runs an Xvfb as a ChildProcess.
 */
#include "x11_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace x11_driver {

namespace {

// The code of the last X error since an ErrorTrap began. Xlib reports errors
// to one handler for the whole process, so the driver's handler only notes
// them: a window that goes away while it is being read is not a reason to
// end the program, as Xlib's default handler would.
int last_error_code = Success;

int note_error(::Display*, XErrorEvent* event) {
    last_error_code = event->error_code;
    return 0;
}

// Catches the errors of the requests made during its life.
class ErrorTrap {
public:
    // The first XSync brings in errors of earlier requests before the code is cleared, so they are
    // not blamed on this trap. The code is shared by the whole process: starting another trap
    // clears it, so ask failed() before that.
    explicit ErrorTrap(::Display* display) : m_display(display) {
        XSync(m_display, False);
        last_error_code = Success;
    }
    // Whether a request made since the trap began failed.
    bool failed() {
        // Errors arrive only after the server has handled a request, so without this round trip a
        // failure could still be on its way.
        XSync(m_display, False);
        return last_error_code != Success;
    }

private:
    ::Display* m_display;
};

constexpr auto LookInterval = std::chrono::milliseconds(5);

// Looks at least once, even with a timeout of 0, and returns the first result that counts as true.
// On timeout it returns the empty value of the look's type: false for a bool, nothing for an
// optional.
template <typename Look>
auto wait_until(std::chrono::milliseconds timeout, Look look) -> decltype(look()) {
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        if (auto found = look()) {
            return found;
        }
        if (Clock::now() >= deadline) {
            return {};
        }
        std::this_thread::sleep_for(LookInterval);
    }
}

// Expands a channel of `bits` bits to 8 bits.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // A mask without bits would make the shift below as wide as the type, which is undefined.
    if (mask == 0) {
        return 0;
    }
    auto const shift = std::countr_zero(mask);
    auto const bits = std::popcount(mask);
    auto const value = static_cast<std::uint32_t>((pixel & mask) >> shift);
    // Wide channels drop their low bits: 1023 of 10 bits becomes 255. Narrow ones are scaled so
    // that full stays full: with 5 bits, 31 becomes 255 and 16 becomes 131.
    if (bits >= 8) {
        return value >> (bits - 8);
    }
    return (value * 255u) / ((1u << bits) - 1u);
}

struct ParsedKey {
    std::vector<KeyCode> modifiers;
    KeyCode key = 0;
};

// Maps the short modifier names to the left-hand keys. Other names pass through unchanged, so a
// keysym name such as Control_R works as a modifier too.
std::string_view modifier_keysym_name(std::string_view name) {
    if (name == "alt") {
        return "Alt_L";
    }
    if (name == "ctrl" || name == "control") {
        return "Control_L";
    }
    if (name == "shift") {
        return "Shift_L";
    }
    if (name == "super") {
        return "Super_L";
    }
    if (name == "meta") {
        return "Meta_L";
    }
    return name;
}

}  // namespace

struct Session::State {
    ::Display* display = nullptr;
    Window root = 0;

    Atom atom(char const* name) const { return XInternAtom(display, name, False); }

    // A property's items: bytes for format 8, longs for format 32 (as Xlib
    // hands them, whatever the size of long). Empty when the window or the
    // property does not exist or has another type (AnyPropertyType: any).
    template <typename Item>
    std::vector<Item> property(Window window, Atom name, Atom type) {
        ErrorTrap trap(display);
        Atom actual_type = None;
        int actual_format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so up to 64 MiB is read. When the type differs,
        // Xlib still reports success but hands over no items, which is why the type is compared
        // below.
        auto const status = XGetWindowProperty(display, window, name, 0, 1L << 24, False, type,
                                               &actual_type, &actual_format, &count, &left, &data);
        std::vector<Item> items;
        constexpr int WantedFormat = sizeof(Item) == 1 ? 8 : 32;
        if (!trap.failed() && status == Success && data != nullptr &&
            (type == AnyPropertyType || actual_type == type) && actual_format == WantedFormat) {
            items.resize(count);
            std::memcpy(items.data(), data, count * sizeof(Item));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return items;
    }

    // IsViewable means that the window and all its ancestors are mapped. A window that has gone
    // counts as not viewable.
    bool viewable(Window window) {
        ErrorTrap trap(display);
        XWindowAttributes attributes{};
        auto const status = XGetWindowAttributes(display, window, &attributes);
        return !trap.failed() && status != 0 && attributes.map_state == IsViewable;
    }

    // Gives an empty list when the window has gone, so a search over a changing tree simply goes
    // on.
    std::vector<Window> children(Window window) {
        ErrorTrap trap(display);
        Window root_return = 0;
        Window parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        auto const status = XQueryTree(display, window, &root_return, &parent, &list, &count);
        std::vector<Window> result;
        if (!trap.failed() && status != 0 && list != nullptr) {
            result.assign(list, list + count);
        }
        if (list != nullptr) {
            XFree(list);
        }
        return result;
    }

    // The first viewable window under `top`, depth first, that `matches`.
    template <typename Matches>
    std::optional<WindowId> search(Window top, Matches const& matches) {
        // `top` itself is not tested, and a child is tested before its own children. The descent
        // is needed because a window manager may put a client's window inside a frame, where it is
        // no direct child of the root.
        for (auto const child : children(top)) {
            if (viewable(child) && matches(child)) {
                return child;
            }
            if (auto found = search(child, matches)) {
                return found;
            }
        }
        return std::nullopt;
    }

    KeyCode keycode(KeySym keysym, std::string_view name) {
        auto const code = XKeysymToKeycode(display, keysym);
        if (code == 0) {
            throw Error("the keyboard has no key for " + std::string(name));
        }
        return code;
    }

    KeySym keysym(std::string_view name) {
        auto const symbol = XStringToKeysym(std::string(name).c_str());
        if (symbol == NoSymbol) {
            throw Error("X knows no key named " + std::string(name));
        }
        return symbol;
    }

    // The key of a keysym, with Shift when the keysym is on its second level.
    ParsedKey key_for(KeySym symbol, std::string_view name) {
        ParsedKey parsed;
        parsed.key = keycode(symbol, name);
        // Level 0 is the key alone, level 1 the key with Shift. On a US layout "A" shares its key
        // with "a" and is found on level 1, so Shift is added.
        if (XkbKeycodeToKeysym(display, parsed.key, 0, 0) != symbol &&
            XkbKeycodeToKeysym(display, parsed.key, 0, 1) == symbol) {
            parsed.modifiers.push_back(keycode(XK_Shift_L, "Shift_L"));
        }
        return parsed;
    }

    // Splits a combination such as "ctrl+shift+a" into modifiers and a last key. Every name is
    // turned into a key code here, so an unknown one throws before tap has pressed anything.
    ParsedKey parse(std::string_view keys) {
        std::vector<std::string_view> parts;
        for (std::size_t start = 0;;) {
            auto const plus = keys.find('+', start);
            // A '+' at the end or at the start is the key itself.
            if (plus == std::string_view::npos || plus + 1 == keys.size() || plus == start) {
                parts.push_back(keys.substr(start));
                break;
            }
            parts.push_back(keys.substr(start, plus - start));
            start = plus + 1;
        }
        // "ctrl++" splits into "ctrl" and "+", and X names that key "plus".
        auto const last = parts.back() == "+" ? std::string_view("plus") : parts.back();
        parts.pop_back();
        std::vector<KeyCode> modifiers;
        for (auto const part : parts) {
            auto const name = modifier_keysym_name(part);
            modifiers.push_back(keycode(keysym(name), name));
        }
        auto parsed = key_for(keysym(last), last);
        for (auto const code : parsed.modifiers) {
            // Shift may be both written out and needed by the keysym, as in "shift+A"; it must be
            // pressed only once.
            if (std::find(modifiers.begin(), modifiers.end(), code) == modifiers.end()) {
                modifiers.push_back(code);
            }
        }
        parsed.modifiers = std::move(modifiers);
        return parsed;
    }

    // XTest events enter the server as if from the real keyboard, so they reach whichever window
    // has the focus. The XSync makes sure the server has taken each event before the next step.
    void fake(KeyCode code, bool down) {
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    void tap(ParsedKey const& parsed) {
        for (auto const code : parsed.modifiers) {
            fake(code, true);
        }
        fake(parsed.key, true);
        fake(parsed.key, false);
        // Modifiers go up in the reverse order of going down, after the key itself, so the key is
        // struck while all of them are held.
        for (auto code = parsed.modifiers.rbegin(); code != parsed.modifiers.rend(); ++code) {
            fake(*code, false);
        }
    }
};

Session::Session(std::string const& display_name) : m_state(std::make_unique<State>()) {
    // A null name makes Xlib take the display from DISPLAY.
    m_state->display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (m_state->display == nullptr) {
        throw Error("cannot open the X display " +
                    (display_name.empty() ? std::string("(is DISPLAY set?)") : display_name));
    }
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(m_state->display, &event_base, &error_base, &major, &minor)) {
        // The destructor does not run when the constructor throws, so the connection is closed
        // here.
        XCloseDisplay(m_state->display);
        throw Error("the X server has no XTest extension");
    }
    // The handler belongs to the process, not to this connection. Without it, the first request on
    // a window that has gone would end the program.
    XSetErrorHandler(note_error);
    m_state->root = XDefaultRootWindow(m_state->display);
    // Map notifications of every new top-level window, for wait_for_map.
    XSelectInput(m_state->display, m_state->root, SubstructureNotifyMask);
    XSync(m_state->display, False);
}

Session::~Session() { XCloseDisplay(m_state->display); }

// Returns the next queued map of an ordinary window, which may have happened before the call.
// Windows with override_redirect, such as menus and tooltips, are passed over.
std::optional<WindowId> Session::wait_for_map(std::chrono::microseconds timeout) {
    auto* const display = m_state->display;
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        // Xlib's own queue has to be emptied before waiting on the socket: events it has already
        // read no longer make the connection readable.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                return event.xmap.window;
            }
        }
        auto const left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        auto const wait = std::min<std::chrono::microseconds>(left, LookInterval);
        // The wait is at most 5 ms, or 5,000,000 ns, so it fits the nanosecond field and the
        // seconds stay 0. ppoll is used because poll cannot wait for less than a millisecond.
        timespec const wait_time{0, static_cast<long>(wait.count()) * 1000};
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ppoll(&connection, 1, &wait_time, nullptr);
    }
}

// Relies on the client having set _NET_WM_PID on a viewable window. The atom is looked up once,
// outside the repeated look.
std::optional<WindowId> Session::find_window(int pid, std::chrono::milliseconds timeout) {
    auto const pid_atom = m_state->atom("_NET_WM_PID");
    return wait_until(timeout, [&] {
        return m_state->search(m_state->root, [&](Window window) {
            auto const value = m_state->property<long>(window, pid_atom, XA_CARDINAL);
            return !value.empty() && value.front() == pid;
        });
    });
}

// Takes a single look without waiting, and reads the window manager's list instead of walking the
// tree. Where no manager keeps _NET_CLIENT_LIST, it finds nothing.
std::optional<WindowId> Session::find_client_window(int pid) {
    auto const pid_atom = m_state->atom("_NET_WM_PID");
    for (auto const client :
         m_state->property<long>(m_state->root, m_state->atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
        auto const window = static_cast<Window>(client);
        auto const value = m_state->property<long>(window, pid_atom, XA_CARDINAL);
        if (!value.empty() && value.front() == pid && m_state->viewable(window)) {
            return window;
        }
    }
    return std::nullopt;
}

// The title must match exactly. `except` lets a caller find a second window with a title it has
// already seen.
std::optional<WindowId> Session::find_window(std::string_view wanted_title,
                                             std::vector<WindowId> const& except,
                                             std::chrono::milliseconds timeout) {
    return wait_until(timeout, [&] {
        return m_state->search(m_state->root, [&](Window window) {
            return std::find(except.begin(), except.end(), window) == except.end() &&
                   title(window) == wanted_title;
        });
    });
}

bool Session::wait_viewable(WindowId window, std::chrono::milliseconds timeout) {
    return wait_until(timeout, [&] { return m_state->viewable(window); });
}

std::optional<Rect> Session::geometry(WindowId window) {
    auto* const display = m_state->display;
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || trap.failed()) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a manager's frame, so
    // the window's own corner is translated to root coordinates. The window can vanish between the
    // two requests, hence the second check.
    XTranslateCoordinates(display, window, m_state->root, 0, 0, &x, &y, &child);
    if (trap.failed()) {
        return std::nullopt;
    }
    return Rect{x, y, attributes.width, attributes.height};
}

void Session::move(WindowId window, int x_px, int y_px) {
    ErrorTrap trap(m_state->display);
    XMoveWindow(m_state->display, window, x_px, y_px);
    // Called for its XSync: it sends the buffered request and takes in any error before returning,
    // and the answer is dropped. With a window manager running, the move is a request that the
    // manager may change.
    trap.failed();
}

void Session::resize(WindowId window, int width_px, int height_px) {
    ErrorTrap trap(m_state->display);
    XResizeWindow(m_state->display, window, static_cast<unsigned>(width_px),
                  static_cast<unsigned>(height_px));
    trap.failed();
}

std::string Session::title(WindowId window) {
    auto const utf8 = m_state->property<char>(window, m_state->atom("_NET_WM_NAME"),
                                              m_state->atom("UTF8_STRING"));
    if (!utf8.empty()) {
        return std::string(utf8.begin(), utf8.end());
    }
    // The older property is taken whatever its type, and its bytes are returned without
    // conversion.
    auto const name = m_state->property<char>(window, XA_WM_NAME, AnyPropertyType);
    return std::string(name.begin(), name.end());
}

WindowClass Session::window_class(WindowId window) {
    ErrorTrap trap(m_state->display);
    XClassHint hint{};
    WindowClass result;
    if (XGetClassHint(m_state->display, window, &hint) != 0) {
        result.instance = hint.res_name != nullptr ? hint.res_name : "";
        result.name = hint.res_class != nullptr ? hint.res_class : "";
    }
    // Xlib allocates the two strings separately, and the caller must free each of them.
    if (hint.res_name != nullptr) {
        XFree(hint.res_name);
    }
    if (hint.res_class != nullptr) {
        XFree(hint.res_class);
    }
    trap.failed();
    return result;
}

std::vector<IconSize> Session::icon_sizes(WindowId window) {
    // Icon after icon: width, height, then width * height pixels.
    auto const data = m_state->property<long>(window, m_state->atom("_NET_WM_ICON"), XA_CARDINAL);
    std::vector<IconSize> sizes;
    // The loop condition also keeps data.size() - at - 2 from wrapping below zero. A 16 x 16 icon
    // takes 2 + 256 = 258 items, so the next one starts 258 further on.
    for (std::size_t at = 0; at + 2 <= data.size();) {
        auto const width = data[at];
        auto const height = data[at + 1];
        // The data comes from another program. The limits on each side are tested before the
        // product is formed, and the first entry that does not fit ends the list, keeping the
        // sizes found so far.
        if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
            static_cast<std::size_t>(width * height) > data.size() - at - 2) {
            break;
        }
        sizes.push_back({static_cast<int>(width), static_cast<int>(height)});
        at += 2 + static_cast<std::size_t>(width * height);
    }
    return sizes;
}

std::optional<WindowId> Session::transient_for(WindowId window) {
    ErrorTrap trap(m_state->display);
    Window owner = 0;
    auto const status = XGetTransientForHint(m_state->display, window, &owner);
    // A window without the hint and a window that has gone both give nothing.
    if (trap.failed() || status == 0 || owner == 0) {
        return std::nullopt;
    }
    return owner;
}

std::vector<std::string> Session::states(WindowId window) {
    auto const atoms = m_state->property<long>(window, m_state->atom("_NET_WM_STATE"), XA_ATOM);
    std::vector<std::string> names;
    for (auto const atom : atoms) {
        // Each atom gets its own trap, so one that cannot be named is left out without losing the
        // others.
        ErrorTrap trap(m_state->display);
        auto* const name = XGetAtomName(m_state->display, static_cast<Atom>(atom));
        if (name != nullptr) {
            names.emplace_back(name);
            XFree(name);
        }
        trap.failed();
    }
    return names;
}

// The look reads the property twice, first on the root and then on the window it names; both have
// to name the same window.
bool Session::wait_for_window_manager(std::chrono::milliseconds timeout) {
    auto const check = m_state->atom("_NET_SUPPORTING_WM_CHECK");
    return wait_until(timeout, [&] {
        // The manager's check window names itself, so a stale property left
        // by a manager that has ended does not count.
        auto const on_root = m_state->property<long>(m_state->root, check, XA_WINDOW);
        if (on_root.empty()) {
            return false;
        }
        auto const window = static_cast<Window>(on_root.front());
        auto const on_window = m_state->property<long>(window, check, XA_WINDOW);
        return !on_window.empty() && static_cast<Window>(on_window.front()) == window;
    });
}

std::optional<RgbImage> Session::capture(WindowId window) {
    auto const place = geometry(window);
    if (!place) {
        return std::nullopt;
    }
    return capture(window, Rect{0, 0, place->width_px, place->height_px});
}

// `part` is in the window's own coordinates. The server refuses a part that reaches outside the
// window or a window that is not viewable, and the result is then nothing.
std::optional<RgbImage> Session::capture(WindowId window, Rect const& part) {
    if (part.width_px <= 0 || part.height_px <= 0) {
        return std::nullopt;
    }
    auto* const display = m_state->display;
    ErrorTrap trap(display);
    auto* const image =
        XGetImage(display, window, part.x_px, part.y_px, static_cast<unsigned>(part.width_px),
                  static_cast<unsigned>(part.height_px), AllPlanes, ZPixmap);
    if (image == nullptr || trap.failed()) {
        if (image != nullptr) {
            XDestroyImage(image);
        }
        return std::nullopt;
    }
    RgbImage result(part.width_px, part.height_px);
    // The rows can be copied directly only if the image's byte order and masks match a 0xRRGGBB
    // value in this machine's memory. Other layouts go through XGetPixel, which is slower but
    // handles them.
    auto const direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF && std::endian::native == std::endian::little;
    for (int y = 0; y < part.height_px; ++y) {
        if (direct) {
            // The common case (24-bit TrueColor): each row is the pixels as
            // they are wanted, with a byte of padding on top.
            auto const* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < part.width_px; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
                // The padding byte is undefined, so it is cleared to let equal colours compare
                // equal.
                result.at(x, y) = pixel & 0xFFFFFFu;
            }
            continue;
        }
        for (int x = 0; x < part.width_px; ++x) {
            auto const pixel = XGetPixel(image, x, y);
            result.at(x, y) = (channel(pixel, image->red_mask) << 16) |
                              (channel(pixel, image->green_mask) << 8) |
                              channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return result;
}

bool Session::focus(WindowId window, std::chrono::milliseconds timeout) {
    auto* const display = m_state->display;
    {
        ErrorTrap trap(display);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        // The server refuses the focus for a window that is not viewable; waiting would then be
        // pointless.
        if (trap.failed()) {
            return false;
        }
    }
    // A window manager may still move the focus, so success means that the server was seen to
    // report this window. Faked keys go to the focused window, so call this before typing.
    return wait_until(timeout, [&] {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        return focused == window;
    });
}

void Session::tap_key(std::string_view keys) { m_state->tap(m_state->parse(keys)); }

// Takes one X keysym name, such as Shift_L, without the short names or '+' combinations that
// tap_key knows. The key stays down until release_key gets the same name. No Shift is added, so
// "A" presses the same key as "a".
void Session::press_key(std::string_view key) {
    m_state->fake(m_state->keycode(m_state->keysym(key), key), true);
}

void Session::release_key(std::string_view key) {
    m_state->fake(m_state->keycode(m_state->keysym(key), key), false);
}

void Session::type_text(std::string_view text) {
    for (auto const character : text) {
        // The keysyms of printable ASCII are the characters' codes.
        if (character < 0x20 || character > 0x7E) {
            throw Error("type_text types printable ASCII only");
        }
        m_state->tap(m_state->key_for(static_cast<KeySym>(character), std::string(1, character)));
    }
}

bool Session::click(WindowId window, int x_px, int y_px) {
    auto const where = geometry(window);
    if (!where) {
        return false;
    }
    auto* const display = m_state->display;
    // XTest wants root coordinates: a window at 100,50 clicked at 10,5 gets the pointer at 110,55.
    // The click reaches whatever window is on top there, so true means only that the events were
    // sent.
    XTestFakeMotionEvent(display, DefaultScreen(display), where->x_px + x_px, where->y_px + y_px,
                         CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

// Sends the message a window manager sends when its close button is used. The client decides what
// to do with it, so true does not mean that the window has closed.
bool Session::request_close(WindowId window) {
    auto* const display = m_state->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_state->atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(m_state->atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    ErrorTrap trap(display);
    // With no event mask, the server delivers the event to the client that created the window.
    auto const sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    return !trap.failed() && sent;
}

// Removes the window in the server without asking its client, unlike request_close.
bool Session::destroy_window(WindowId window) {
    ErrorTrap trap(m_state->display);
    XDestroyWindow(m_state->display, window);
    return !trap.failed();
}

// Makes the server close the whole connection of the client that made the window, so all of that
// client's windows are affected.
bool Session::kill_client(WindowId window) {
    ErrorTrap trap(m_state->display);
    XKillClient(m_state->display, window);
    return !trap.failed();
}

struct HeldMaps::State {
    ::Display* display = nullptr;
    std::vector<Window> asked;
    // Counts every map request, while `asked` holds each window once: two requests for one window
    // give 2 here and one entry there.
    int requests = 0;

    void take_events() {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == MapRequest) {
                ++requests;
                if (std::find(asked.begin(), asked.end(), event.xmaprequest.window) ==
                    asked.end()) {
                    asked.push_back(event.xmaprequest.window);
                }
            }
        }
    }
};

HeldMaps::HeldMaps(std::string const& display_name) : m_state(std::make_unique<State>()) {
    m_state->display = XOpenDisplay(display_name.c_str());
    if (m_state->display == nullptr) {
        throw Error("cannot connect to the X server " + display_name);
    }
    XSetErrorHandler(note_error);
    ErrorTrap trap(m_state->display);
    // With SubstructureRedirect selected on the root, the server turns other clients' maps of
    // top-level windows into MapRequest events and leaves the windows unmapped. Only one client at
    // a time may select it, so an error here means that a manager already has it.
    XSelectInput(m_state->display, DefaultRootWindow(m_state->display),
                 SubstructureRedirectMask | SubstructureNotifyMask);
    if (trap.failed()) {
        XCloseDisplay(m_state->display);
        throw Error("another window manager runs");
    }
}

HeldMaps::~HeldMaps() {
    if (m_state->display != nullptr) {
        XCloseDisplay(m_state->display);
    }
}

// Returns the number of requests since the object was made, not since the call, so it returns at
// once when one has already come. Call it before release(), which closes the connection.
int HeldMaps::wait_for_request(std::chrono::milliseconds timeout) {
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        m_state->take_events();
        if (m_state->requests > 0 || Clock::now() >= deadline) {
            return m_state->requests;
        }
        std::this_thread::sleep_for(LookInterval);
    }
}

void HeldMaps::release() {
    if (m_state->display == nullptr) {
        return;
    }
    m_state->take_events();
    for (auto const window : m_state->asked) {
        // Maps asked for by the redirecting client itself are not redirected, so this really shows
        // the window.
        XMapWindow(m_state->display, window);
    }
    // The maps must reach the server before the connection closes. Clearing the pointer afterwards
    // makes a second release() and the destructor do nothing.
    XSync(m_state->display, False);
    XCloseDisplay(m_state->display);
    m_state->display = nullptr;
}

VirtualServer::VirtualServer(int width_px, int height_px, std::string const& log_path,
                             std::chrono::milliseconds timeout,
                             std::vector<std::string> const& more_arguments) {
    int ends[2] = {-1, -1};
    if (pipe(ends) != 0) {
        throw Error("cannot make a pipe for Xvfb");
    }
    // Only the server gets the end it writes its display number to.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    auto const screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
    // With -displayfd the server picks a free display number itself and writes it to the pipe once
    // it is ready, so no number has to be guessed.
    std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(ends[1]),
                                       "-screen",   "0",          screen,
                                       "-nolisten", "tcp",        "-noreset"};
    arguments.insert(arguments.end(), more_arguments.begin(), more_arguments.end());
    try {
        m_process =
            std::make_unique<ChildProcess>(arguments, ChildOptions{{}, {}, log_path, log_path});
    } catch (...) {
        close(ends[0]);
        close(ends[1]);
        throw;
    }
    // With this copy closed, the server holds the last write end. If it ends early, or could not
    // be executed, read returns 0 and the loop stops without using up the timeout.
    close(ends[1]);
    std::string number;
    auto const deadline = Clock::now() + timeout;
    // The number may arrive in pieces; only the newline shows that it is complete.
    while (number.find('\n') == std::string::npos) {
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[16];
        auto const count = read(ends[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    auto const end = number.find('\n');
    if (end == std::string::npos || end == 0) {
        // Throwing here destroys m_process, whose destructor ends a server that still runs.
        throw Error("Xvfb did not start; see " + log_path);
    }
    // "99" and a newline become ":99", the form XOpenDisplay takes.
    m_display_name = ":" + number.substr(0, end);
}

VirtualServer::~VirtualServer() = default;

}  // namespace x11_driver
