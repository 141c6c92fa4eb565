// What the X server does behind SDL's back, answered the reader's way. Xlib's own
// answers end the process with status 1 and Xlib's words:
//   - the connection lost (the server gone, or another client killing ours): one
//     line of kvt8-window's own and status 71, at once, from whichever thread met
//     it (Xlib's handler for it must not return);
//   - the window destroyed by another client: noted, so that the reader can end as
//     when the window is closed, and the errors that SDL's later requests on the
//     dead window bring are dropped. Every other error goes to the handler that was
//     in place before.
// And a flood of key events is thinned before SDL reads it: SDL's X11 driver looks
// through every event queued on the connection for each key release (to tell key
// repeats), so a long queue costs it time in the square of its length, and a flood
// it cannot keep up with grows without end (200,000 taps: minutes of a busy core
// and 100 MB of queued events). Once more than kThinAbove events are queued, key
// presses beyond the first kPressesKept are dropped from the queue, with the
// releases of the keys they would have put down; a key that is down always keeps
// its release, so nothing sticks. A keyboard's buffer drops what a flood brings
// the same way.
// Only for SDL's X11 driver; on any other, nothing is watched.
//
// Threads: InstallHandlers, WatchWindow and NoteEvent on the program's thread; the handlers run
// wherever Xlib meets the condition; WindowDestroyed anywhere.
#pragma once

#include <SDL.h>

#include <optional>

namespace kvt8::window::x11 {

// Installs Xlib's two handlers. Before SDL's video starts: SDL puts back the
// handlers it found when it ends, and the dead window's last errors come then.
// Harmless where no X11 connection is ever made.
void InstallHandlers();
// Watches `window` when it is an X11 window; returns whether it is.
bool WatchWindow(SDL_Window* window);
// Looks at one SDL_SYSWMEVENT (every X event SDL dispatches comes as one) for the
// window's destruction, and follows the keys down.
void NoteEvent(const SDL_SysWMmsg* message);
// The watched window has been destroyed by someone else.
bool WindowDestroyed();
// The character that the layout's symbol gives the key of the X key press NoteEvent
// saw last, unshifted in the group in use (0 for a symbol of no character), if the
// event SDL dispatched since was that press: SDL's own keycodes of the number row
// are its digits in every layout, where the AZERTY minus is on the 6 key. Taken
// once; program's thread.
std::optional<char32_t> TakeKeyLabel();

inline constexpr int kThinAbove = 256;
inline constexpr int kPressesKept = 16;
// Thins the events queued on the watched window's connection, if they are that
// many. Program's thread, between SDL's reads (its event filter included).
void ThinKeyFlood();

}  // namespace kvt8::window::x11
