#pragma once

// What every desktop window backend (SDL2, Win32) is opened with.

#include <ostream>
#include <string>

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

}  // namespace runtime
