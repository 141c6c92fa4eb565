// The window's key events as the bytes a PC keyboard sends: a make code for each
// press and for each of the system's key repeats, a break code for each release,
// E0h before the grey keys, and Shift, Ctrl and Alt as keys of their own. When the
// window loses the keyboard focus every key still down gets its break, so nothing
// stays held while the user types elsewhere.
//
// Like a keyboard's buffer, the queue is bounded: while it holds kQueuedMakesLimit
// makes not yet taken, a new press is dropped (a key not yet down then stays up,
// and its release gives nothing either). Breaks are never dropped, so no key
// sticks; there is one at most for each key down. A flood of key events (a
// program sending them, a stuck key repeating) thus costs the reader no more than
// a full buffer, and whatever comes after the flood acts at once.
//
// Pure bookkeeping, no SDL calls: the host feeds it events and delivers its output.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "frontends/window/scancode_map.h"

namespace kvt8::window {

// The bytes of one key event, in the order the keyboard sends them.
struct KeyBytes {
  ScanBytes bytes;
  bool release = false;
};

class KeyboardFeed {
 public:
  static constexpr std::size_t kQueuedMakesLimit = 16;

  // A press or a repeat: the key's make code (none for keys a PC keyboard lacks),
  // unless `out` already holds kQueuedMakesLimit makes.
  void Press(SDL_Scancode key, std::deque<KeyBytes>& out);
  // A release of a key this feed saw go down: its break code. A key pressed while
  // another window had the focus was never seen going down and gives nothing.
  void Release(SDL_Scancode key, std::deque<KeyBytes>& out);
  // The window keeps this press for itself (Alt-Enter's Enter): nothing is sent for
  // it, for its repeats or for its release.
  void Withhold(SDL_Scancode key);
  // Focus lost: breaks for every key down, most recently pressed first.
  void ReleaseAll(std::deque<KeyBytes>& out);

  bool IsDown(SDL_Scancode key) const;

 private:
  std::vector<SDL_Scancode> down_;      // in the order pressed, each once
  std::vector<SDL_Scancode> withheld_;  // held, but the window's own
};

// Moves the next batch of bytes from `queue` to `out`: events in order, stopping
// before a release that follows a press in the same batch. The program then gets to
// see the key down before it sees it up again, however quickly the two came; a
// press and a release that a real keyboard delivers milliseconds apart must not
// cancel out within one wake-up.
void TakeBatch(std::deque<KeyBytes>& queue, std::vector<std::uint8_t>& out);

}  // namespace kvt8::window
