// A front end's key events as a PC keyboard's byte stream, for the front ends
// that are told each press, repeat and release of a physical key (the window by
// SDL's scancodes, the page by KeyboardEvent.code). One rule, a PC keyboard's:
//
// - A press, and each of the system's repeats, sends the key's make; a repeat is a
//   make like any other, as a keyboard's typematic repeat is, whether or not this
//   feed saw the key go down (it may have been pressed while another window had
//   the focus). The release sends the break, once, for a key that is down.
// - The queue holds at most kQueuedMakes makes that the program has not taken, as
//   the BIOS's keyboard buffer holds 16 keys; breaks take no place in it. A make
//   beyond that is dropped: a key that was up stays up, and its release sends
//   nothing; a key that was down stays down. A break is never dropped for a key
//   whose make got through, so no key sticks. A flood of key events (a stuck key,
//   a program sending them) thus costs the reader no more than a full buffer, and
//   what comes after the flood acts at once.
// - A key the front end keeps for itself (Alt-Enter's Enter, its fullscreen
//   switch) sends nothing for that press, its repeats or its release. (Should
//   the program already have seen the key go down, its break still comes.)
// - When the front end loses the keyboard (focus lost, tab hidden), every key
//   down gets its break, the last pressed first, and whatever it kept for itself
//   is forgotten: the next press of that key is the program's again.
// - The program takes the bytes a batch per wait. A batch ends before the break of
//   a key whose make is in it, so the program sees every key down before it sees
//   it up again, however close together the two came: a press and a release that
//   a keyboard delivers milliseconds apart must not cancel out within one wake-up.
//
// Pure bookkeeping on one thread: the front end feeds it events and takes out the
// bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "frontends/kit/scan_bytes.h"

namespace kvt8::kit {

template <typename KeyId>
class KeyFeed {
 public:
  // What each key sends (the front end's key map).
  using KeyMap = KeyScanBytes (*)(const KeyId& key);

  static constexpr std::size_t kQueuedMakes = 16;

  explicit KeyFeed(KeyMap key_map) : key_map_(key_map) {}

  // A press or a repeat of `key`.
  void Press(const KeyId& key) { Press(key, key_map_(key)); }

  // A press or a repeat of `key` that sends `bytes`, for a front end whose keys send
  // what more than the key decides (its label in the user's layout, the modifiers).
  // A repeat of a key that is down sends the make of the press that put it down, as
  // a held key goes on sending its own code whatever changes meanwhile.
  void Press(const KeyId& key, const KeyScanBytes& bytes) {
    if (Contains(withheld_, key)) return;
    const auto held = Find(key);
    const ScanBytes make = held != down_.end() ? held->make : bytes.make;
    if (make.Empty()) return;                   // no such key on a PC
    if (queued_makes_ >= kQueuedMakes) return;  // the buffer is full
    if (held == down_.end()) down_.push_back({key, bytes.make, bytes.brk});
    queue_.push_back({make, key, false});
    ++queued_makes_;
  }

  // A release of `key`: its break if the program saw it go down.
  void Release(const KeyId& key) {
    withheld_.erase(std::remove(withheld_.begin(), withheld_.end(), key), withheld_.end());
    const auto held = Find(key);
    if (held == down_.end()) return;
    const ScanBytes brk = held->brk;
    down_.erase(held);
    if (!brk.Empty()) queue_.push_back({brk, key, true});
  }

  // The front end keeps the current press of `key` for itself.
  void Withhold(const KeyId& key) {
    if (!Contains(withheld_, key)) withheld_.push_back(key);
  }

  // The front end lost the keyboard: breaks for every key down, last pressed first.
  void ReleaseAll() {
    withheld_.clear();
    while (!down_.empty()) Release(down_.back().key);
  }

  bool IsDown(const KeyId& key) const { return Find(key) != down_.end(); }
  bool HasBytes() const { return !queue_.empty(); }

  // Moves the next batch of bytes to the end of `out`: events in order, up to the
  // break of a key whose make is in the batch.
  void TakeBatch(std::vector<std::uint8_t>& out) {
    made_.clear();
    while (!queue_.empty()) {
      const Event& next = queue_.front();
      if (next.release && Contains(made_, next.key)) break;
      if (!next.release) {
        made_.push_back(next.key);
        --queued_makes_;
      }
      out.insert(out.end(), next.bytes.bytes.begin(), next.bytes.bytes.begin() + next.bytes.length);
      queue_.pop_front();
    }
  }

 private:
  struct Held {
    KeyId key;
    ScanBytes make;  // what its press sent, and its repeats send
    ScanBytes brk;   // what its release sends
  };
  struct Event {
    ScanBytes bytes;
    KeyId key;
    bool release = false;
  };

  static bool Contains(const std::vector<KeyId>& keys, const KeyId& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
  typename std::vector<Held>::const_iterator Find(const KeyId& key) const {
    return std::find_if(down_.begin(), down_.end(), [&](const Held& h) { return h.key == key; });
  }

  KeyMap key_map_;
  std::vector<Held> down_;       // in the order pressed, each once
  std::vector<KeyId> withheld_;  // kept for the front end until released
  std::deque<Event> queue_;
  std::size_t queued_makes_ = 0;
  std::vector<KeyId> made_;  // keys whose make is in the batch being taken
};

}  // namespace kvt8::kit
