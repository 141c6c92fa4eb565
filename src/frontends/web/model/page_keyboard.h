// The page's key events as the PC keyboard's byte stream: the kit's key feed
// (kit/key_feed.h: makes for presses and the browser's repeats, breaks for
// releases, the keyboard's bounded buffer, the keys the page keeps, every key let
// go when the page loses the keyboard by a blur or a hidden tab, batches that
// never hold a key's press and its release), keyed by KeyboardEvent.code through
// dom_key_codes.h.
//
// Pure bookkeeping, one thread: the page feeds it events and the host takes the
// bytes out in batches.
#pragma once

#include <string>

#include "frontends/kit/key_feed.h"

namespace kvt8::web {

class PageKeyboard final : public kit::KeyFeed<std::string> {
 public:
  PageKeyboard() : KeyFeed(&BytesOf) {}

  // What the key at `code` sends; nothing for a key no PC has.
  static kit::KeyScanBytes BytesOf(const std::string& code);
};

}  // namespace kvt8::web
