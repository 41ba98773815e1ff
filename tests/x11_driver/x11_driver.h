#pragma once

// Drives a program's windows in an X server from outside, as a person at the
// keyboard would: finds the window of a process, types with the XTest
// extension, reads the window's pixels and properties, and asks it to close
// as a window manager's close button does. Also starts an X server of its
// own (Xvfb) for a test or a measurement.
//
// Every wait is bounded by a timeout and returns nothing (or false) when the
// time is up; nothing here aborts the program when a window goes away in the
// middle of a request. Errors in using the driver (no display, no XTest, a
// key name X does not know) throw x11_driver::Error.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

namespace x11_driver {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An X window id.
using WindowId = unsigned long;

struct Rect {
    int x_px = 0;
    int y_px = 0;
    int width_px = 0;
    int height_px = 0;
    bool operator==(Rect const&) const = default;
};

// Pixels as 0x00RRGGBB, row by row.
struct RgbImage {
    int width_px = 0;
    int height_px = 0;
    std::vector<std::uint32_t> pixels;

    RgbImage() = default;
    RgbImage(int width, int height, std::uint32_t fill = 0)
        : width_px(width),
          height_px(height),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

    std::uint32_t& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px) +
                      static_cast<std::size_t>(x)];
    }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_px) +
                      static_cast<std::size_t>(x)];
    }
    bool operator==(RgbImage const&) const = default;
};

struct WindowClass {
    std::string instance;
    std::string name;
};

struct IconSize {
    int width_px = 0;
    int height_px = 0;
    bool operator==(IconSize const&) const = default;
};

// One connection to an X server. Not for use from more than one thread.
class Session {
public:
    // Connects to the named display (":1"), or to $DISPLAY when the name is
    // empty. Throws Error when there is no such server or it has no XTest.
    explicit Session(std::string const& display_name = {});
    ~Session();
    Session(Session const&) = delete;
    Session& operator=(Session const&) = delete;

    // The next top-level window mapped since the session began or the last
    // call, without a window manager (which maps frames of its own instead).
    std::optional<WindowId> wait_for_map(std::chrono::microseconds timeout);

    // A viewable window, anywhere in the tree, of the process (by the
    // window's _NET_WM_PID), waiting up to the timeout for one to appear.
    std::optional<WindowId> find_window(int pid, std::chrono::milliseconds timeout);
    // The same at once, among the windows a window manager lists as its
    // clients (the root's _NET_CLIENT_LIST): a few round trips, where the
    // whole tree takes three for each of its windows (openbox's frames have
    // a dozen each). Nothing without a window manager.
    std::optional<WindowId> find_client_window(int pid);
    // A viewable window with the title, other than those excepted.
    std::optional<WindowId> find_window(std::string_view wanted_title,
                                        std::vector<WindowId> const& except,
                                        std::chrono::milliseconds timeout);
    // Whether the window exists and is viewable (mapped, as are all its
    // ancestors), waiting up to the timeout for it to become so.
    bool wait_viewable(WindowId window, std::chrono::milliseconds timeout);

    // The window's place on the screen (its inside, without a window
    // manager's frame) and size; nothing when it does not exist.
    std::optional<Rect> geometry(WindowId window);
    void move(WindowId window, int x_px, int y_px);
    void resize(WindowId window, int width_px, int height_px);

    // _NET_WM_NAME (UTF-8), or WM_NAME when it has none.
    std::string title(WindowId window);
    WindowClass window_class(WindowId window);
    // The sizes of the icons in _NET_WM_ICON, in their order there.
    std::vector<IconSize> icon_sizes(WindowId window);
    std::optional<WindowId> transient_for(WindowId window);
    // The names of the atoms in _NET_WM_STATE, such as _NET_WM_STATE_MODAL.
    std::vector<std::string> states(WindowId window);

    // Whether an EWMH window manager runs (_NET_SUPPORTING_WM_CHECK), waiting
    // up to the timeout for one to start.
    bool wait_for_window_manager(std::chrono::milliseconds timeout);

    // The pixels of the window, or of a part of it, as they are on the
    // screen; nothing when the window does not exist, is not viewable, or
    // the part is not inside it and on the screen.
    std::optional<RgbImage> capture(WindowId window);
    std::optional<RgbImage> capture(WindowId window, Rect const& part);

    // Gives the window the keyboard focus and waits until the server says it
    // has it; false when it had not after the timeout.
    bool focus(WindowId window,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    // Keys by their X keysym names ("F1", "Return", "space", "x", "1"), with
    // modifiers before them joined by '+' ("alt+Return", "ctrl+shift+a"). The
    // events reach the server before these return; they go to the window
    // that has the focus. Throws Error for a name X does not know or a key
    // the keyboard does not have.
    void tap_key(std::string_view keys);
    void press_key(std::string_view key);
    void release_key(std::string_view key);
    // Types printable ASCII text a character at a time, with Shift where the
    // keyboard needs it.
    void type_text(std::string_view text);

    // Clicks the left mouse button at a point of the window, in its own
    // coordinates: moves the pointer there, presses and releases. False
    // when the window does not exist.
    bool click(WindowId window, int x_px, int y_px);

    // Asks the window to close, as a window manager's close button does:
    // sends it WM_DELETE_WINDOW of the WM_PROTOCOLS protocol. False when the
    // message could not be sent.
    bool request_close(WindowId window);
    // Destroys the window from this client, as `xdotool windowclose` or a
    // crashing window manager does. False when it could not be destroyed.
    bool destroy_window(WindowId window);
    // Closes the connection of the client that made the window, as `xkill`
    // does. False when the server refused.
    bool kill_client(WindowId window);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// A window manager that takes every map request and grants none until told
// to, as one that is just starting may: while it lives no top-level window
// gets mapped. Throws Error when another window manager runs.
class HeldMaps {
public:
    explicit HeldMaps(std::string const& display_name);
    ~HeldMaps();
    HeldMaps(HeldMaps const&) = delete;
    HeldMaps& operator=(HeldMaps const&) = delete;

    // Waits until a map request came, and says how many have so far.
    int wait_for_request(std::chrono::milliseconds timeout);
    // Maps every window whose map was asked for and stops holding maps.
    void release();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// An X server of its own: Xvfb with one screen of the given size at 24 bits,
// on a display number it picks itself, not listening on TCP. Its output goes
// to the log file. The destructor ends it.
class VirtualServer {
public:
    // Throws Error when Xvfb cannot be started or names no display within
    // the timeout.
    // Further arguments go to Xvfb after the driver's own (e.g. "-fp",
    // "built-ins" for a server without font files).
    VirtualServer(int width_px, int height_px, std::string const& log_path,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10),
                  std::vector<std::string> const& more_arguments = {});
    ~VirtualServer();
    VirtualServer(VirtualServer const&) = delete;
    VirtualServer& operator=(VirtualServer const&) = delete;

    // ":N", for DISPLAY and for Session.
    std::string const& display_name() const { return m_display_name; }
    int pid() const { return m_process->pid(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_display_name;
};

}  // namespace x11_driver
