#pragma once

// What a key press does in a desktop window (SDL2, Win32), whatever the
// window system calls the key: each backend maps its own key codes to a
// WindowKey in one switch, and this policy says what the key does there.

#include <optional>

#include "runtime/keys.h"

namespace runtime {

// The keys that mean something in a window, apart from the text they type.
enum class WindowKey { Other, Enter, Backspace, Escape, Tab, F1, F9, F11, F12, PrintScreen };

// What a key press does in a window, apart from the text it types.
struct WindowKeyAction {
    std::optional<Key> key;
    bool toggle_fullscreen = false;
    bool toggle_fit = false;
    // Print Screen and F12: the picture of the moment into a file.
    bool save_picture = false;
    // The press is the window's own, even where a held key does nothing more:
    // the desktop must not act on it as well (on Windows, Alt+Enter would
    // ring the bell).
    bool own = false;
};

// The one policy for a window's keys: Enter, Backspace, Esc and Tab give
// their control characters, F1 goes to the trap, F11 and Alt+Enter toggle
// full screen, F9 switches the fit between sharp and whole, Print Screen and
// F12 save the picture. Alt+Tab belongs to the desktop. A held key repeats,
// except F1, the toggles and the saving. Every other key gives nothing here.
WindowKeyAction window_key_action(WindowKey key, bool alt, bool repeat);

// The window's own keys pressed during one pump of events, answered once each
// when the pump has taken them all, however often each was pressed. A full
// screen toggle, a fit that scales the whole picture again, or a picture
// saved and synced to disk can take longer than a key drummed on or held
// down takes to come again; answered one press at a time they would keep
// the pump from ever ending.
struct WindowKeysPressed {
    bool toggle_fullscreen = false;
    bool toggle_fit = false;
    bool save_picture = false;

    void add(WindowKeyAction const& action) {
        toggle_fullscreen = toggle_fullscreen || action.toggle_fullscreen;
        toggle_fit = toggle_fit || action.toggle_fit;
        save_picture = save_picture || action.save_picture;
    }
};

// Whether a typed character goes to the program: printable text only, since
// Enter, Backspace, Esc and Tab come from their key presses, so that Enter
// never arrives twice.
constexpr bool is_typed_text(char32_t code_point) {
    return code_point >= 0x20 && code_point != 0x7f;
}

}  // namespace runtime
