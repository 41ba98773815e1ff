#pragma once

#include <cstdint>
#include <optional>

#include "runtime/keys.h"
#include "window_settings.h"

namespace runtime::win32 {

// The virtual-key codes of the keys the window maps, as WM_KEYDOWN and
// WM_SYSKEYDOWN give them (the values of winuser.h's VK_ names), so that the
// mapping compiles and is tested without windows.h.
enum VirtualKey : unsigned {
    VirtualKeyBack = 0x08,
    VirtualKeyTab = 0x09,
    VirtualKeyReturn = 0x0d,
    VirtualKeyEscape = 0x1b,
    VirtualKeySnapshot = 0x2c,
    VirtualKeyF1 = 0x70,
    VirtualKeyF9 = 0x78,
    VirtualKeyF11 = 0x7a,
    VirtualKeyF12 = 0x7b,
};

// What a key press does in the window, apart from the text it types (which
// comes from WM_CHAR and WM_IME_CHAR).
struct KeyAction : WindowKeyAction {
    // The key is the window's own: DefWindowProc must not see it, or Alt+Enter
    // would ring the desktop's bell.
    bool handled = false;
};

// The one place where keys are mapped: Enter, Backspace, Esc and Tab give
// their control characters, F1 goes to the trap, F11 and Alt+Enter toggle
// full screen, F9 switches between the sharp fill and whole factors, F12
// saves the picture (Print Screen too, which Windows reports only as it is
// released: see key_released). A held key repeats, except F1, the toggles and
// the saving. Everything
// else gives nothing here.
KeyAction key_action(unsigned virtual_key, bool alt, bool repeat);

// What a key's release does: only Print Screen, whose press Windows keeps
// for itself, saves the picture.
KeyAction key_released(unsigned virtual_key);

// Joins the UTF-16 units of WM_CHAR and WM_IME_CHAR into characters: a high
// surrogate waits for the low one that follows it. A surrogate without its
// partner is dropped.
class Utf16Joiner {
public:
    // The character completed by this unit, if any.
    std::optional<char32_t> take(std::uint16_t unit);

private:
    std::uint16_t m_high = 0;
};

}  // namespace runtime::win32
