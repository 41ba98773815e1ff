#pragma once

#include <optional>
#include <ostream>

namespace runtime::desktop {

// The part of a screen a new window may take (without the desktop's own
// bars), in device pixels.
struct ScreenArea {
    int width_px = 0;
    int height_px = 0;
};

// The whole factor of a new window asked for at `requested`. With none asked
// for (0 or less), the default for the area (default_scale), or 1 without an
// area. One asked for is lowered to the largest that fits the area
// (fitting_scale), and `notices` (unless null) is told so in one line; it
// stays as asked where no area is known or the window has no screen to be
// kept on (`on_screen` false: a driver that draws into memory).
int choose_scale(int requested, std::optional<ScreenArea> const& area, bool on_screen,
                 std::ostream* notices);

}  // namespace runtime::desktop
