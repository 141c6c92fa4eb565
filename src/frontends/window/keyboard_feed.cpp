/*
 * Pairs a key's press bytes with its release bytes, in that order.
 */
#include "frontends/window/keyboard_feed.h"

#include "frontends/window/scancode_map.h"

namespace kvt8::window {

kit::KeyScanBytes KeyboardFeed::BytesOf(const SDL_Scancode& key) {
  return {MakeBytes(key), BreakBytes(key)};
}

}  // namespace kvt8::window
