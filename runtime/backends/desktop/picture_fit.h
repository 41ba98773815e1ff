#pragma once

namespace runtime::desktop {

// Where the picture goes in the window is the core's fit_picture
// (runtime/picture_scale.h); this is what only a new window needs.

// The default whole factor for a new window: the largest whose window fits
// in 90% of the display's usable area, and at least 1.
int default_scale(int usable_width_px, int usable_height_px);

// The factor at which to open a window asked for at `requested`: that one
// where its window fits in the display's usable area, else the largest that
// does, and at least 1.
int fitting_scale(int requested, int usable_width_px, int usable_height_px);

}  // namespace runtime::desktop
