#pragma once

// What every desktop window backend (SDL2, Win32) is opened with, what a key
// press does there, and which typed characters reach the program.

#include <optional>
#include <ostream>
#include <string>

#include "runtime/keys.h"
#include "runtime/picture_scale.h"

namespace runtime {

struct WindowSettings {
    std::string caption;
    // The whole factor of the new window; 0 chooses the largest that fits
    // the display, in device pixels.
    int scale = 0;
    bool fullscreen = false;
    // How the picture fills the window: Sharp at the picture's proportions,
    // Whole at whole factors only. F9 switches while running.
    FitMode fit = FitMode::Sharp;
    // No audio device is opened, so beeps are silent.
    bool mute = false;
    // Also gets the text of the fatal error report, whether or not the
    // error box could be shown; none when null.
    std::ostream* fatal_log = nullptr;
    // Gets one-line notices, such as a scale that does not fit the screen,
    // or a picture that could not be saved; none when null.
    std::ostream* notices = nullptr;
};

// What a key press does in a window, apart from the text it types.
struct WindowKeyAction {
    std::optional<Key> key;
    bool toggle_fullscreen = false;
    bool toggle_fit = false;
    // Print Screen and F12: the picture of the moment into a file.
    bool save_picture = false;
};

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
