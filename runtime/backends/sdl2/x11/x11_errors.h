#pragma once

namespace runtime::sdl2 {

// SDL wakes its own wait for events by sending its window a message over a
// second X connection. When the window closes while such a message is still
// on its way, the X server may destroy the window first and answer the
// message with BadWindow, and Xlib's default error handler then ends the
// process with status 1 instead of the 0 that a close gives.
//
// Installs an X error handler that lets a message to a window that is gone
// (BadWindow from SendEvent) pass, as undeliverable, and a translation of
// coordinates with one (the window manager's frame of a full-screen window
// that another client destroyed), and hands every other error to the handler
// that was there before, except those that say that the watched window is
// gone, and after that any about a window or drawable (below). Call it before SDL's video starts:
// SDL's own handler passes errors on to the one it found, so this one sees them all. Also installs
// the handler of a lost connection (below). Does nothing in a build without Xlib.
void let_messages_to_closed_windows_pass();

// The lesson's window, by its X id. Another client may destroy it (a window
// manager that crashes, `xdotool windowclose`); every request on it then
// fails with BadWindow or BadDrawable. Such errors are let pass and mark the
// window as destroyed, so that the run can end as it does on a close.
void watch_window(unsigned long window);
unsigned long watched_window_id();
// Whether the watched window was destroyed by someone else: an error on it,
// or its destruction noted by the event loop.
bool watched_window_destroyed();
void note_watched_window_destroyed();

// What happens when the connection to the X server is lost (the server ended,
// the client killed with `xkill`): Xlib calls this and would exit with status
// 1 if it returned. The handler must end the process (say with the run's end
// written); none set: Xlib's own handling.
using ConnectionLostHandler = void (*)();
void on_connection_lost(ConnectionLostHandler handler);

}  // namespace runtime::sdl2
