#pragma once

#include <string>

namespace runtime::sdl2 {

// The window's libraries (SDL2 and Xlib, and through SDL the X11 extensions
// and the sound servers' clients) are not among the program's start-up
// libraries: a headless run loads none of them. Every SDL and Xlib function
// that the window calls goes through a jump slot of this program, filled
// from the libraries when they are loaded: by this call, or by the first
// call through a slot, which ends the process with status 1 and the reason
// when they cannot be loaded.
//
// Loads them (once; later calls say what the first found). Returns false
// with the reason (a missing library or function) when they cannot be.
// Call it before the window's first thread starts.
bool load_window_libraries(std::string& error);

}  // namespace runtime::sdl2
