#pragma once

namespace runtime::sdl2 {

// SDL wakes its own wait for events by sending its window a message over a
// second X connection. When the window closes while such a message is still
// on its way, the X server may destroy the window first and answer the
// message with BadWindow, and Xlib's default error handler then ends the
// process with status 1 instead of the 0 that a close gives.
//
// Installs an X error handler that lets a message to a window that is gone
// (BadWindow from SendEvent) pass, as undeliverable, and hands every other
// error to the handler that was there before. Call it before SDL's video
// starts: SDL's own handler passes errors on to the one it found, so this one
// sees them all. Does nothing in a build without Xlib.
void let_messages_to_closed_windows_pass();

}  // namespace runtime::sdl2
