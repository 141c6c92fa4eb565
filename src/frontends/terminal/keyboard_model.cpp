/*
 * Accept queues key events, and TakeDue turns them into make and break bytes, stopping after one
 * ordinary key's make. Deadline answers `now` while anything is queued, so that the caller comes
 * back for the rest. SynthesizedReleases remembers the one stroke it holds and the time of its
 * last make, and works out the break from those. ReportedReleases keeps a bit per key in down_,
 * which changes along with the bytes sent and is consulted before each break.
 */
#include "frontends/terminal/keyboard_model.h"

namespace kvt8::terminal {

void AppendMake(const KeyStroke& key, std::vector<std::uint8_t>& out) {
  if (key.shift) out.push_back(scan::kLeftShift);
  if (key.ctrl) out.push_back(scan::kCtrl);
  if (key.alt) out.push_back(scan::kAlt);
  if (key.grey) out.push_back(scan::kGreyPrefix);
  out.push_back(key.scan_code);
}

// Undoes AppendMake in reverse order: the key goes up before its modifiers, so it is never down
// without them.
void AppendBreak(const KeyStroke& key, std::vector<std::uint8_t>& out) {
  if (key.grey) out.push_back(scan::kGreyPrefix);
  out.push_back(scan::BreakOf(key.scan_code));
  if (key.alt) out.push_back(scan::BreakOf(scan::kAlt));
  if (key.ctrl) out.push_back(scan::BreakOf(scan::kCtrl));
  if (key.shift) out.push_back(scan::BreakOf(scan::kLeftShift));
}

void SynthesizedReleases::Accept(const KeyStroke& key, KeyAction action, platform::Nanoseconds) {
  // Releases never come from such a terminal; if one does, the timeout covers it.
  if (action == KeyAction::kRelease) return;
  if (queue_.size() == kQueueLimit) queue_.pop_front();
  queue_.push_back(key);
}

void SynthesizedReleases::TakeDue(platform::Nanoseconds now, std::vector<std::uint8_t>& out) {
  if (held_) {
    // The comparison includes modifiers, so Shift-A after a held A breaks A first. An equal stroke
    // inside the timeout gets no break: a make at 0 ms, repeated at 30 ms, moves the break from 90
    // to 120 ms.
    const bool other_key_next = !queue_.empty() && queue_.front() != *held_;
    if (other_key_next || now >= last_make_ + kHoldTimeout) {
      AppendBreak(*held_, out);
      held_.reset();
    }
  }
  if (!queue_.empty()) {
    held_ = queue_.front();
    queue_.pop_front();
    AppendMake(*held_, out);
    last_make_ = now;
  }
}

std::optional<platform::Nanoseconds> SynthesizedReleases::Deadline(
    platform::Nanoseconds now) const {
  if (!queue_.empty()) return now;
  if (held_) return last_make_ + kHoldTimeout;
  return std::nullopt;
}

}  // namespace kvt8::terminal

namespace kvt8::terminal {
namespace {

// The PC's two keys for each modifier, by their place in the key table.
struct ModifierPair {
  bool KeyStroke::*flag;
  std::size_t left;
  std::size_t right;
};
// Right Shift has its own scan code; right Ctrl and Alt share the left key's and differ by the
// grey bit.
constexpr ModifierPair kModifierPairs[] = {
    {&KeyStroke::shift, scan::kLeftShift, scan::kRightShift},
    {&KeyStroke::ctrl, scan::kCtrl, scan::KeyIndex(scan::kCtrl, true)},
    {&KeyStroke::alt, scan::kAlt, scan::KeyIndex(scan::kAlt, true)},
};

KeyStroke KeyAt(std::size_t index) {
  const auto byte = static_cast<std::uint8_t>(index);
  return KeyStroke{scan::MakeOf(byte), (byte & scan::kGreyIndexBit) != 0};
}

// Make and Break record a single key in down_. A stroke still carrying modifier flags would send
// modifier bytes that down_ knows nothing of.
KeyStroke Plain(KeyStroke key) {
  key.shift = key.ctrl = key.alt = false;
  return key;
}

}  // namespace

void ReportedReleases::Accept(const KeyStroke& key, KeyAction action, platform::Nanoseconds) {
  queue_.push_back(Event{key, action});
  if (queue_.size() > kQueueLimit) CutQueue();
}

void ReportedReleases::TakeDue(platform::Nanoseconds, std::vector<std::uint8_t>& out) {
  // The tap goes up before the queue is read, so the same key tapped twice gets a break between
  // its makes.
  if (tap_) {
    if (down_[Index(tap_->key)]) Break(tap_->key, out);
    for (std::size_t i = 0; i < tap_->modifiers_made.size(); ++i) {
      if (tap_->modifiers_made[i] && down_[i]) Break(KeyAt(i), out);
    }
    tap_.reset();
  }
  // Breaks and modifier keys go on at once; a key's make ends the delivery, so the
  // program sees it before whatever follows.
  while (!queue_.empty()) {
    const Event event = queue_.front();
    queue_.pop_front();
    const KeyStroke key = Plain(event.key);
    if (event.action == KeyAction::kRelease) {
      if (down_[Index(key)]) Break(key, out);
      continue;
    }
    if (IsModifierKey(key)) {
      Make(key, out);
      continue;
    }
    // Only a tap keeps this set. Modifiers made for a press stay down until their own release or a
    // later key without them.
    const std::bitset<256> made = MatchModifiers(event.key, out);
    Make(key, out);
    if (event.action == KeyAction::kTap) tap_ = Tap{key, made};
    return;
  }
}

std::optional<platform::Nanoseconds> ReportedReleases::Deadline(platform::Nanoseconds now) const {
  if (!queue_.empty() || tap_) return now;
  return std::nullopt;
}

void ReportedReleases::Make(const KeyStroke& key, std::vector<std::uint8_t>& out) {
  AppendMake(key, out);
  down_.set(Index(key));
}

void ReportedReleases::Break(const KeyStroke& key, std::vector<std::uint8_t>& out) {
  AppendBreak(key, out);
  down_.reset(Index(key));
}

std::bitset<256> ReportedReleases::MatchModifiers(const KeyStroke& key,
                                                  std::vector<std::uint8_t>& out) {
  std::bitset<256> made;
  for (const ModifierPair& pair : kModifierPairs) {
    const bool wanted = key.*pair.flag;
    // Either side will do: with right Ctrl down, Ctrl-C makes no Ctrl, and `made` omits it, so
    // ending a tap leaves the user's Ctrl down.
    const bool held = down_[pair.left] || down_[pair.right];
    if (wanted && !held) {
      Make(KeyAt(pair.left), out);
      made.set(pair.left);
    } else if (!wanted && held) {
      if (down_[pair.left]) Break(KeyAt(pair.left), out);
      if (down_[pair.right]) Break(KeyAt(pair.right), out);
    }
  }
  return made;
}

// With A and B up, the queue A press, A release, B press, B repeat shrinks to the B repeat, which
// still sends a make.
void ReportedReleases::CutQueue() {
  // What the PC will have down once the pending tap is released...
  std::bitset<256> now_down = down_;
  if (tap_) {
    now_down.reset(Index(tap_->key));
    now_down &= ~tap_->modifiers_made;
  }
  // ...and once the whole queue has gone through.
  std::bitset<256> then_down = now_down;
  std::vector<int> last_press(256, -1);
  int position = 0;
  for (const Event& event : queue_) {
    const std::size_t i = Index(event.key);
    if (event.action == KeyAction::kRelease) {
      then_down.reset(i);
      last_press[i] = -1;
    } else if (event.action != KeyAction::kTap) {
      then_down.set(i);
      last_press[i] = position;
    }
    ++position;
  }
  std::deque<Event> cut;
  for (std::size_t i = 0; i < then_down.size(); ++i) {
    if (now_down[i] && !then_down[i]) cut.push_back(Event{KeyAt(i), KeyAction::kRelease});
  }
  position = 0;
  for (const Event& event : queue_) {
    const std::size_t i = Index(event.key);
    // A key down both before and after needs no event, even if the queue released and pressed it
    // in between.
    if (last_press[i] == position && !now_down[i]) cut.push_back(event);
    ++position;
  }
  if (queue_.back().action == KeyAction::kTap) cut.push_back(queue_.back());
  queue_ = std::move(cut);
}

}  // namespace kvt8::terminal
