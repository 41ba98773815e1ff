#pragma once

// The icons that a window shows in X (_NET_WM_ICON), read with Xlib, whose
// macros stay out of the tests' own files.

#include <string>
#include <vector>

#include "program_icon.h"

namespace test {

// Every square icon of the window's _NET_WM_ICON, as 0xAARRGGBB pixels;
// none when the display or the property is missing.
std::vector<runtime::desktop::IconImage> window_icons(std::string const& display_name,
                                                      unsigned long window);

}  // namespace test
