#pragma once

namespace runtime::sdl2 {

// Where the picture goes in the window is the core's fit_picture
// (runtime/picture_scale.h); this is what only a new window needs.

// The default whole factor for a new window: the largest whose window fits
// in 90% of the display's usable area, and at least 1.
int default_scale(int usable_width_px, int usable_height_px);

}  // namespace runtime::sdl2
