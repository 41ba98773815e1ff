#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/forwarding_backend.h"
#include "runtime/picture_scale.h"
#include "window_opening.h"
#include "window_settings.h"

namespace runtime::win32 {

using WindowSettings = runtime::WindowSettings;

// The window on the Windows desktop, through the Win32 API: its class has a
// black background brush and the program's icon (resource 1); the picture is
// fitted to the window (FitMode), centred between black bars, scaled by the
// core's scaler and drawn 1:1, so that it shows the very device pixels of the
// other backends, not those of a filter of Windows'. Keys arrive as
// WM_KEYDOWN (the named keys, one mapping) and WM_CHAR / WM_IME_CHAR (text).
// Everything happens on the program's thread: the window procedure only
// notes what it sees, and pump_events hands it to the core. Its sleeps end
// at the first input, so at a prompt it sleeps until a message comes. Every
// call goes to what it keeps, which its code defines.
class Win32Backend final : public ForwardingBackend {
public:
    // Registers the class and opens the window, and the audio device unless
    // muted; a missing audio device only silences the beep. Returns null
    // with the reason when no window can be opened.
    static std::unique_ptr<Win32Backend> open(WindowSettings settings, std::string& error);

    ~Win32Backend() override;
    Win32Backend(Win32Backend const&) = delete;
    Win32Backend& operator=(Win32Backend const&) = delete;

    bool fullscreen() const;
    FitMode fit() const;
    bool has_audio() const;

private:
    friend desktop::WindowOpening;
    // The window, its clock, its sound and the picture: all that the backend
    // keeps, defined with its code.
    class Window;

    explicit Win32Backend(std::unique_ptr<Window> window);

    std::unique_ptr<Window> m_window;
};

}  // namespace runtime::win32
