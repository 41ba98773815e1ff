#pragma once

#include <cstdint>
#include <optional>

#include "window_keys.h"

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

// The window's key for a virtual-key code that WM_KEYDOWN or WM_SYSKEYDOWN
// gives: the one place where Windows' key codes are mapped. Print Screen's
// press is Windows' own; it is taken as it is released (key_released).
WindowKey window_key(unsigned virtual_key);

// What a key press does in the window (window_keys.h), apart from the text it
// types, which comes from WM_CHAR and WM_IME_CHAR. An action that is the
// window's own is kept from DefWindowProc.
WindowKeyAction key_action(unsigned virtual_key, bool alt, bool repeat);

// What a key's release does: only Print Screen, whose press Windows keeps
// for itself, saves the picture.
WindowKeyAction key_released(unsigned virtual_key);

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
