/*
 * Turns Win32 key codes and UTF-16 units into the window's keys, actions and characters; only the
 * joiner keeps state between calls, so its units must arrive in order.
 */
#include "win32_keys.h"

namespace runtime::win32 {

WindowKey window_key(unsigned virtual_key) {
    switch (virtual_key) {
    case VirtualKeyReturn: return WindowKey::Enter;
    case VirtualKeyBack: return WindowKey::Backspace;
    case VirtualKeyEscape: return WindowKey::Escape;
    case VirtualKeyTab: return WindowKey::Tab;
    case VirtualKeyF1: return WindowKey::F1;
    case VirtualKeyF9: return WindowKey::F9;
    case VirtualKeyF11: return WindowKey::F11;
    case VirtualKeyF12: return WindowKey::F12;
    default: return WindowKey::Other;
    }
}

WindowKeyAction key_action(unsigned virtual_key, bool alt, bool repeat) {
    return window_key_action(window_key(virtual_key), alt, repeat);
}

WindowKeyAction key_released(unsigned virtual_key) {
    WindowKeyAction action;
    if (virtual_key == VirtualKeySnapshot) {
        // Names the key directly, because window_key gives Other for this code.
        action = window_key_action(WindowKey::PrintScreen, false, false);
    }
    return action;
}

std::optional<char32_t> Utf16Joiner::take(std::uint16_t unit) {
    auto const high = m_high;
    // Cleared before any return, so a high surrogate pairs only with the very next unit; 0 can
    // mark none waiting, as surrogates start at 0xd800.
    m_high = 0;
    if (unit >= 0xd800 && unit <= 0xdbff) {
        m_high = unit;
        return std::nullopt;
    }
    if (unit >= 0xdc00 && unit <= 0xdfff) {
        if (high == 0) {
            return std::nullopt;
        }
        // For example, 0xd83d then 0xde00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
        return static_cast<char32_t>(0x10000 + ((high - 0xd800) << 10) + (unit - 0xdc00));
    }
    return static_cast<char32_t>(unit);
}

}  // namespace runtime::win32
