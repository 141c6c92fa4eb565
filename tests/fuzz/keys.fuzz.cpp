// Any bytes from a terminal through the key parser and the keyboard model, and the
// scan codes that come out into the keyboard BIOS and the viewer's key states.
//
// The input's tail chooses where the stream is cut into reads and how far apart
// the reads arrive; the rest is the stream. Checked:
//  - the parser gives the same keys whether the stream comes in one read, in the
//    chosen pieces, or a byte at a time (all within the Esc timeout);
//  - every key it gives is a make code a PC keyboard could send;
//  - fed as a terminal host feeds them (reads at their times, the timeouts run),
//    the model's scan codes are sound: a break only for a key that is down, each
//    key's make with exactly its modifiers down, at most one key down at a time
//    (its release is made up), the keys in the order they were typed (a flood may
//    drop the oldest, never the last), and when everything has timed out nothing
//    is down: not in the stream, not in the BIOS's shift state, not in the viewer's
//    key-state table, which follows the stream byte for byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "frontends/terminal/key_parser.h"
#include "frontends/terminal/key_stroke.h"
#include "frontends/terminal/keyboard_model.h"
#include "platform/keyboard_bios.h"
#include "viewer/key_states.h"

namespace {

using kvt8::platform::Nanoseconds;
using kvt8::terminal::KeyStroke;
using std::chrono::microseconds;
using std::chrono::milliseconds;

[[noreturn]] void Fail(const char* what, long detail = 0) {
  std::fprintf(stderr, "keys fuzz: %s (%ld)\n", what, detail);
  std::abort();
}
void Check(bool ok, const char* what, long detail = 0) {
  if (!ok) Fail(what, detail);
}

constexpr Nanoseconds kStart = std::chrono::seconds(1);
// Far enough past the end for every timeout of the parser and the model.
constexpr Nanoseconds kSettled = std::chrono::seconds(10);

struct Read {
  std::span<const std::uint8_t> bytes;
  Nanoseconds at;
};

// The stream cut at `cuts` (offsets, any order), the reads `gap` apart.
std::vector<Read> Pieces(std::span<const std::uint8_t> stream, std::vector<std::size_t> cuts,
                         Nanoseconds gap) {
  cuts.push_back(0);
  cuts.push_back(stream.size());
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<Read> reads;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    reads.push_back({stream.subspan(cuts[i], cuts[i + 1] - cuts[i]),
                     kStart + gap * static_cast<long>(i)});
  }
  return reads;
}

// The keys the parser gives for `reads`, each preceded by the Expire a host makes
// before reading, and a last Expire once all timeouts have passed.
std::vector<KeyStroke> ParseAll(const std::vector<Read>& reads) {
  kvt8::terminal::KeyParser parser;
  std::vector<KeyStroke> keys;
  for (const Read& read : reads) {
    parser.Expire(read.at, keys);
    parser.Feed(read.bytes, read.at, keys);
  }
  parser.Expire(kSettled, keys);
  Check(!parser.Deadline(), "the parser still waits after its timeout");
  return keys;
}

void CheckKeys(const std::vector<KeyStroke>& keys) {
  for (const KeyStroke& key : keys) {
    Check(key.scan_code != 0 && key.scan_code < 0x80,
          "a key whose scan code no make has", key.scan_code);
  }
}

// Key-state index of a byte after `prefixed`: set 1 code, 80h more after E0h.
std::uint8_t IndexOf(std::uint8_t byte, bool prefixed) {
  return static_cast<std::uint8_t>((byte & 0x7F) | (prefixed ? 0x80 : 0));
}

constexpr std::uint8_t kShift = 0x2A, kCtrl = 0x1D, kAlt = 0x38;
bool IsModifier(std::uint8_t index) { return index == kShift || index == kCtrl || index == kAlt; }

// Follows the scan codes a model sends and what they do to the BIOS and the
// viewer's key states.
class ScanCodeChecker {
 public:
  explicit ScanCodeChecker(const std::vector<KeyStroke>& accepted) : accepted_(accepted) {}

  void Deliver(std::uint8_t byte) {
    bios_.OnKeyboardByte(byte);
    while (bios_.TakeKey()) {
    }
    states_.KeyInterrupt(byte);
    if (byte == kvt8::viewer::kPrefixByte) {
      prefixed_ = true;
      return;
    }
    const std::uint8_t index = IndexOf(byte, prefixed_);
    prefixed_ = false;
    const bool make = (byte & 0x80) == 0;
    if (make) {
      if (!IsModifier(index)) Made(index);
    } else {
      Check(down_[index], "a break for a key that is not down", index);
    }
    down_[index] = make;
    Check(states_.IsDown(index) == make, "the key-state table does not follow the stream",
          index);
  }

  // Everything has timed out: nothing may be down anywhere.
  void CheckSettled() const {
    for (std::size_t i = 0; i < down_.size(); ++i) {
      Check(!down_[i], "a key is still down after every timeout", static_cast<long>(i));
      Check(!states_.IsDown(static_cast<std::uint8_t>(i)), "a key-state flag is still set",
            static_cast<long>(i));
    }
    Check(states_.PendingPrefix() == 0, "the key states still wait for a prefixed byte");
    const auto& shifts = bios_.Shifts();
    Check(!shifts.shift && !shifts.ctrl && !shifts.alt, "the BIOS still holds a shift key");
    Check(made_ > 0 || accepted_.empty(), "no key of the input was delivered");
    if (!accepted_.empty()) {
      Check(accepted_[last_match_] == accepted_.back(), "the key typed last was not delivered last",
            static_cast<long>(last_match_));
    }
  }

 private:
  // A key's make (a press or a repeat): the next key typed, or a later one when a
  // flood dropped some, with exactly its modifiers down and no other key.
  void Made(std::uint8_t index) {
    for (std::size_t i = 0; i < down_.size(); ++i) {
      if (!IsModifier(static_cast<std::uint8_t>(i)) && i != index) {
        Check(!down_[i], "two keys down at once", static_cast<long>(i));
      }
    }
    // The key with the modifiers now down: the next such key typed.
    const auto same = [&](const KeyStroke& key) {
      return IndexOf(key.scan_code, key.grey) == index && key.shift == down_[kShift] &&
             key.ctrl == down_[kCtrl] && key.alt == down_[kAlt];
    };
    std::size_t k = made_ == 0 ? 0 : last_match_ + 1;
    while (k < accepted_.size() && !same(accepted_[k])) ++k;
    Check(k < accepted_.size(),
          "a make for no key that was typed, out of order or without exactly its modifiers",
          index);
    last_match_ = k;
    ++made_;
  }

  const std::vector<KeyStroke>& accepted_;
  kvt8::platform::KeyboardBios bios_;
  kvt8::viewer::KeyStates states_;
  std::array<bool, 256> down_{};
  bool prefixed_ = false;
  std::size_t made_ = 0;
  std::size_t last_match_ = 0;
};

std::optional<Nanoseconds> Earliest(std::optional<Nanoseconds> a, std::optional<Nanoseconds> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The reads fed as the terminal host feeds them: before each wait, resolve what
// timed out and take one delivery from the model; sleep until the next read or
// the next deadline; after the last read, on until nothing is left to do.
void RunHost(const std::vector<Read>& reads) {
  kvt8::terminal::KeyParser parser;
  kvt8::terminal::SynthesizedReleases model;
  std::vector<KeyStroke> accepted;
  ScanCodeChecker checker(accepted);
  std::vector<KeyStroke> keys;
  std::vector<std::uint8_t> scan_codes;
  std::size_t next = 0;
  Nanoseconds now = kStart;
  const auto accept = [&] {
    for (const KeyStroke& key : keys) {
      model.Accept(key, kvt8::terminal::KeyAction::kPress, now);
      accepted.push_back(key);
    }
    keys.clear();
  };
  for (int wakes = 0;; ++wakes) {
    Check(wakes < 1'000'000, "the keyboard model never settles");
    parser.Expire(now, keys);
    accept();
    scan_codes.clear();
    model.TakeDue(now, scan_codes);
    for (const std::uint8_t byte : scan_codes) checker.Deliver(byte);
    if (!scan_codes.empty()) continue;  // the program takes them and waits again

    std::optional<Nanoseconds> wake = Earliest(parser.Deadline(), model.Deadline(now));
    if (next < reads.size()) wake = Earliest(wake, reads[next].at);
    if (!wake) break;
    now = std::max(now, *wake);
    if (next < reads.size() && reads[next].at <= now) {
      parser.Feed(reads[next++].bytes, now, keys);
      accept();
    }
  }
  Check(next == reads.size(), "reads left when the host settled");
  checker.CheckSettled();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  // From the input's tail: the cuts and the time between reads when paced.
  const int cut_count = provider.ConsumeIntegralInRange(0, 8);
  std::vector<std::size_t> cuts;
  for (int i = 0; i < cut_count; ++i) cuts.push_back(provider.ConsumeIntegral<std::uint16_t>());
  const auto gap = milliseconds(provider.ConsumeIntegralInRange(0, 200));
  const std::vector<std::uint8_t> stream = provider.ConsumeRemainingBytes<std::uint8_t>();
  for (std::size_t& cut : cuts) cut %= stream.size() + 1;

  const std::vector<KeyStroke> whole = ParseAll(Pieces(stream, {}, Nanoseconds(0)));
  CheckKeys(whole);
  // The chosen pieces, within the Esc timeout of each other.
  Check(ParseAll(Pieces(stream, cuts, microseconds(100))) == whole,
        "the keys change when the input is cut");
  if (stream.size() <= 256) {
    std::vector<std::size_t> every(stream.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    Check(ParseAll(Pieces(stream, every, microseconds(10))) == whole,
          "the keys change when the input comes a byte at a time");
  }

  // As a host feeds it: all in one read, and paced at the chosen gap, where the
  // timeouts may fall between the pieces.
  RunHost(Pieces(stream, {}, Nanoseconds(0)));
  RunHost(Pieces(stream, cuts, gap));
  return 0;
}
