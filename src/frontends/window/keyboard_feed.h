// The window's key events as the bytes a PC keyboard sends: the kit's key feed
// (kit/key_feed.h: makes for presses and repeats, breaks for releases, the
// keyboard's bounded buffer, the keys the window keeps, every key let go when the
// focus goes, batches that never hold a key's press and its release), keyed by
// SDL's physical scancodes through scancode_map.h. Shift, Ctrl and Alt are keys
// of their own; E0h comes before the grey keys.
//
// Pure bookkeeping, no SDL calls: the host feeds it events and delivers its output.
#pragma once

#include <SDL.h>

#include "frontends/kit/key_feed.h"

namespace kvt8::window {

class KeyboardFeed final : public kit::KeyFeed<SDL_Scancode> {
 public:
  KeyboardFeed() : KeyFeed(&BytesOf) {}

  // What `key` sends; nothing for the keys a PC keyboard lacks.
  static kit::KeyScanBytes BytesOf(const SDL_Scancode& key);
};

}  // namespace kvt8::window
