// Where the keys a terminal reports become the scan-code bytes a PC keyboard sends:
// a make code (modifier makes first) for every press and typematic repeat, and a
// break code for every release.
//
// A terminal that reports only presses needs the releases made up
// (SynthesizedReleases); one that reports presses, repeats and releases (the kitty
// keyboard protocol) has them passed on as they come (ReportedReleases).
//
// Threads: used on the program's thread only.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "frontends/terminal/key_stroke.h"
#include "platform/host.h"

namespace kvt8::terminal {

class KeyboardModel {
 public:
  virtual ~KeyboardModel() = default;
  // A key event reported at `now`. Any sequence of events is taken (a release of a
  // key not down, a repeat without a press): whatever comes, no break is sent for
  // a key not down, and a key made goes up again once its release is reported (or,
  // where releases are made up, by the model's own rule).
  virtual void Accept(const KeyStroke& key, KeyAction action, platform::Nanoseconds now) = 0;
  // Appends the scan codes due at `now`. Each call delivers at most one key's make,
  // so a make is seen by the program for at least one whole wait.
  virtual void TakeDue(platform::Nanoseconds now, std::vector<std::uint8_t>& scan_codes) = 0;
  // When TakeDue next has something to deliver: a time not later than `now` when it
  // has something already; none while there is nothing to do.
  virtual std::optional<platform::Nanoseconds> Deadline(platform::Nanoseconds now) const = 0;
};

// For terminals that report presses only. The rule: a press delivers its make (with
// its modifiers' makes first). Its break (then the modifiers' breaks) follows either
// just before the next different key's make, or kHoldTimeout after its last make,
// whichever comes first. A repeat of the held key re-sends the make and restarts the
// timeout, so a key held down scrolls at the terminal's autorepeat rate, and no key
// stays down for longer than the timeout after its last report.
class SynthesizedReleases final : public KeyboardModel {
 public:
  // Longer than the autorepeat interval of terminals (about 30 to 40 ms), so a held
  // key stays down between its repeats; short enough to count as a quick release.
  static constexpr platform::Nanoseconds kHoldTimeout = std::chrono::milliseconds(90);
  // Keys waiting for their turn. Under a flood (a paste) the oldest give way, so
  // the reader never works through a backlog and the key typed last still acts.
  static constexpr std::size_t kQueueLimit = 16;

  void Accept(const KeyStroke& key, KeyAction action, platform::Nanoseconds now) override;
  void TakeDue(platform::Nanoseconds now, std::vector<std::uint8_t>& scan_codes) override;
  std::optional<platform::Nanoseconds> Deadline(platform::Nanoseconds now) const override;

  bool Holding() const { return held_.has_value(); }

 private:
  std::deque<KeyStroke> queue_;
  std::optional<KeyStroke> held_;
  platform::Nanoseconds last_make_{0};
};

// For terminals that report presses, repeats and releases. Each event is passed on
// in order: a press or repeat as the key's make, a release as its break, so a key
// is down for the PC exactly as long as the user holds it. The PC's Shift, Ctrl and
// Alt follow the modifier keys' own events and, before each make, the modifiers the
// terminal reports with the key. A tap (a form with no release to come, such as
// pasted text) is made and then released at the next delivery, its modifiers with
// it.
class ReportedReleases final : public KeyboardModel {
 public:
  // Events waiting for their turn. Beyond this (a flood) the queue is cut down to
  // what it leaves behind: the breaks of keys it releases, the makes of keys it
  // leaves down, and its last key if that was a tap.
  static constexpr std::size_t kQueueLimit = 64;

  void Accept(const KeyStroke& key, KeyAction action, platform::Nanoseconds now) override;
  void TakeDue(platform::Nanoseconds now, std::vector<std::uint8_t>& scan_codes) override;
  std::optional<platform::Nanoseconds> Deadline(platform::Nanoseconds now) const override;

  // Whether the PC has been told that the key is down.
  bool Down(const KeyStroke& key) const { return down_[Index(key)]; }

 private:
  struct Event {
    KeyStroke key;
    KeyAction action;
  };
  struct Tap {
    KeyStroke key;
    std::bitset<256> modifiers_made;
  };

  // The key's place in the PC's key table: scan code, plus 80h when grey.
  static std::size_t Index(const KeyStroke& key) { return scan::KeyIndex(key.scan_code, key.grey); }
  void Make(const KeyStroke& key, std::vector<std::uint8_t>& out);
  void Break(const KeyStroke& key, std::vector<std::uint8_t>& out);
  // Makes and breaks modifier keys until the PC's Shift, Ctrl and Alt are the
  // key's; returns the modifier keys it made.
  std::bitset<256> MatchModifiers(const KeyStroke& key, std::vector<std::uint8_t>& out);
  void CutQueue();

  std::deque<Event> queue_;
  std::optional<Tap> tap_;  // a tap made, to be released at the next delivery
  std::bitset<256> down_;   // what the PC has been told is down
};

// The scan codes of a key's make and of its break, modifiers included.
void AppendMake(const KeyStroke& key, std::vector<std::uint8_t>& scan_codes);
void AppendBreak(const KeyStroke& key, std::vector<std::uint8_t>& scan_codes);

}  // namespace kvt8::terminal
