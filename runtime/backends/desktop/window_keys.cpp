/*
 * Maps one key press to the actions it calls for, in a single switch that keeps no state; the
 * caller carries the actions out.
 */
#include "window_keys.h"

namespace runtime {

WindowKeyAction window_key_action(WindowKey key, bool alt, bool repeat) {
    WindowKeyAction action;
    switch (key) {
    case WindowKey::Enter:
        if (alt) {
            // A held key toggles nothing, yet own is still set so that the desktop ignores the
            // repeats too.
            action.toggle_fullscreen = !repeat;
            action.own = true;
        } else {
            action.key = KeyEnter;
        }
        break;
    case WindowKey::Backspace: action.key = KeyBackspace; break;
    case WindowKey::Escape: action.key = KeyEscape; break;
    case WindowKey::Tab:
        if (!alt) {
            action.key = KeyTab;
        }
        break;
    case WindowKey::F1:
        // A held F1 pauses once.
        if (!repeat) {
            action.key = KeyF1;
        }
        break;
    case WindowKey::F9:
        action.toggle_fit = !repeat;
        action.own = true;
        break;
    case WindowKey::F11:
        action.toggle_fullscreen = !repeat;
        action.own = true;
        break;
    case WindowKey::F12:
    case WindowKey::PrintScreen:
        action.save_picture = !repeat;
        action.own = true;
        break;
    case WindowKey::Other: break;
    }
    // A key passed to the program is the window's own as well; Alt+Tab sets neither, which leaves
    // it to the desktop.
    if (action.key) {
        action.own = true;
    }
    return action;
}

}  // namespace runtime
