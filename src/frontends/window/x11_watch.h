// What the X server does behind SDL's back, answered the reader's way. Xlib's own
// answers end the process with status 1 and Xlib's words:
//   - the connection lost (the server gone, or another client killing ours): one
//     line of kvt8-window's own and status 71, at once, from whichever thread met
//     it (Xlib's handler for it must not return);
//   - the window destroyed by another client: noted, so that the reader can end as
//     when the window is closed, and the errors that SDL's later requests on the
//     dead window bring are dropped. Every other error goes to the handler that was
//     in place before.
// Only for SDL's X11 driver; on any other, nothing is watched.
//
// Threads: InstallHandlers, WatchWindow and NoteEvent on the program's thread; the handlers run
// wherever Xlib meets the condition; WindowDestroyed anywhere.
#pragma once

#include <SDL.h>

namespace kvt8::window::x11 {

// Installs Xlib's two handlers. Before SDL's video starts: SDL puts back the
// handlers it found when it ends, and the dead window's last errors come then.
// Harmless where no X11 connection is ever made.
void InstallHandlers();
// Watches `window` when it is an X11 window; returns whether it is.
bool WatchWindow(SDL_Window* window);
// Looks at one SDL_SYSWMEVENT for the window's destruction.
void NoteEvent(const SDL_SysWMmsg* message);
// The watched window has been destroyed by someone else.
bool WindowDestroyed();

}  // namespace kvt8::window::x11
