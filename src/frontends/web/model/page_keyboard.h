// The page's key events as the PC keyboard's byte stream: a make for each press
// and for each of the browser's key repeats, a break for each release, and, when
// the page loses the keyboard (blur, or the tab hidden), a break for every key
// still down, so nothing stays held while the user is elsewhere.
//
// Like a keyboard's own buffer the queue is bounded: past the bound new makes are
// dropped (a held key's repeats, a burst while the program is busy) but a break
// never is, so every key the program saw go down is seen going up.
//
// Pure bookkeeping, one thread: the page feeds it events and the host takes the
// bytes out in batches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/web/model/dom_key_codes.h"

namespace kvt8::web {

class PageKeyboard {
 public:
  // Bytes a PC keyboard holds for the controller; makes beyond it are dropped.
  static constexpr std::size_t kQueueBytes = 16;

  // A press (repeat false) or an autorepeat (repeat true) of the key at `code`.
  // A press of a key already down counts as a repeat; a repeat of a key this
  // keyboard never saw go down (pressed while the page had no focus) is ignored.
  // Returns whether the key is a PC key.
  bool Press(std::string_view code, bool repeat);
  // A release: the break, if the key was seen going down and is not withheld.
  void Release(std::string_view code);
  // The page keeps this key's current press for itself (Alt-Enter's Enter):
  // nothing more is sent for it until its release, which is swallowed too.
  void Withhold(std::string_view code);
  // The page lost the keyboard: breaks for every key down, last pressed first.
  void ReleaseAll();

  bool IsDown(std::string_view code) const;
  bool HasBytes() const { return !queue_.empty(); }
  std::size_t QueuedBytes() const { return queued_bytes_; }

  // Moves the next batch of bytes to `out`: events in order, stopping before the
  // break of a key whose make is in the batch. The program then sees the key
  // down before it sees it up, however quickly the two came.
  void TakeBatch(std::vector<std::uint8_t>& out);

 private:
  struct Event {
    ScanBytes bytes;
    std::string code;
    bool release = false;
  };
  void Enqueue(Event event);

  std::vector<std::string> down_;      // in the order pressed, each once
  std::vector<std::string> withheld_;  // down, but the page's own
  std::deque<Event> queue_;
  std::size_t queued_bytes_ = 0;
};

}  // namespace kvt8::web
