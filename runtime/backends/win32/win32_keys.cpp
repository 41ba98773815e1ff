#include "win32_keys.h"

namespace runtime::win32 {

KeyAction key_action(unsigned virtual_key, bool alt, bool repeat) {
    KeyAction action;
    switch (virtual_key) {
    case VirtualKeyReturn:
        if (alt) {
            action.toggle_fullscreen = !repeat;
            action.handled = true;
        } else {
            action.key = KeyEnter;
        }
        break;
    case VirtualKeyBack: action.key = KeyBackspace; break;
    case VirtualKeyEscape: action.key = KeyEscape; break;
    case VirtualKeyTab:
        // Alt+Tab belongs to the desktop.
        if (!alt) {
            action.key = KeyTab;
        }
        break;
    case VirtualKeyF1:
        // A held F1 pauses once.
        if (!repeat) {
            action.key = KeyF1;
        }
        break;
    case VirtualKeyF9:
        action.toggle_fit = !repeat;
        action.handled = true;
        break;
    case VirtualKeyF11:
        action.toggle_fullscreen = !repeat;
        action.handled = true;
        break;
    case VirtualKeyF12:
        action.save_picture = !repeat;
        action.handled = true;
        break;
    default: break;
    }
    if (action.key) {
        action.handled = true;
    }
    return action;
}

KeyAction key_released(unsigned virtual_key) {
    KeyAction action;
    if (virtual_key == VirtualKeySnapshot) {
        action.save_picture = true;
        action.handled = true;
    }
    return action;
}

std::optional<char32_t> Utf16Joiner::take(std::uint16_t unit) {
    auto const high = m_high;
    m_high = 0;
    if (unit >= 0xd800 && unit <= 0xdbff) {
        m_high = unit;
        return std::nullopt;
    }
    if (unit >= 0xdc00 && unit <= 0xdfff) {
        if (high == 0) {
            return std::nullopt;
        }
        return static_cast<char32_t>(0x10000 + ((high - 0xd800) << 10) + (unit - 0xdc00));
    }
    return static_cast<char32_t>(unit);
}

}  // namespace runtime::win32
