// Any bytes from a terminal through the key parser and both keyboard models, and
// the scan codes that come out into the keyboard BIOS and the viewer's key states.
//
// The input's tail chooses where the stream is cut into reads, how far apart the
// reads arrive and whether 8-bit meta is on; the rest is the stream. Checked:
//  - the parser gives the same key events whether the stream comes in one read, in
//    the chosen pieces, or a byte at a time (all within the Esc timeout);
//  - every key it gives is a make code a PC keyboard could send;
//  - fed as a terminal host feeds them (reads at their times, the timeouts run),
//    each model's scan codes are sound: a break only for a key that is down, each
//    key's make with exactly its modifiers down, the keys in the order they were
//    reported (a flood may drop some), and the BIOS's Shift, Ctrl and Alt and the
//    viewer's key-state table follow the stream byte for byte;
//  - with releases made up (presses only): one key down at a time, the key typed
//    last delivered last, once everything has timed out nothing is down, and the
//    releases the host passes on too change nothing;
//  - with releases reported: once the queue has gone through, the keys down are
//    what the model says is down, and no key is down whose last report was its
//    release.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "frontends/terminal/key_parser.h"
#include "frontends/terminal/key_stroke.h"
#include "frontends/terminal/keyboard_model.h"
#include "platform/keyboard_bios.h"
#include "platform/pc_keys.h"
#include "viewer/key_states.h"

namespace {

using kvt8::platform::Nanoseconds;
using kvt8::terminal::KeyAction;
using kvt8::terminal::KeyEvent;
using kvt8::terminal::KeyStroke;
namespace scan = kvt8::platform::scan;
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
// Far enough past the end for every timeout of the parser and the models.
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
    reads.push_back(
        {stream.subspan(cuts[i], cuts[i + 1] - cuts[i]), kStart + gap * static_cast<long>(i)});
  }
  return reads;
}

// What the parser gives for `reads`, each read preceded by the Expire a host makes
// before reading, and a last Expire once all timeouts have passed.
std::vector<KeyEvent> ParseAll(const std::vector<Read>& reads, bool meta) {
  kvt8::terminal::KeyParser parser;
  parser.SetEightBitMeta(meta);
  std::vector<KeyEvent> keys;
  for (const Read& read : reads) {
    parser.Expire(read.at, keys);
    parser.Feed(read.bytes, read.at, keys);
  }
  parser.Expire(kSettled, keys);
  Check(!parser.Deadline(), "the parser still waits after its timeout");
  return keys;
}

// Key-state index of a byte after `prefixed`.
std::uint8_t IndexOf(std::uint8_t byte, bool prefixed) { return scan::KeyIndex(byte, prefixed); }
std::uint8_t IndexOf(const KeyStroke& key) { return IndexOf(key.scan_code, key.grey); }

// Left and right (grey) Shift, Ctrl and Alt.
constexpr std::uint8_t kShifts[] = {scan::kLeftShift, scan::kRightShift};
constexpr std::uint8_t kCtrls[] = {scan::kCtrl, scan::KeyIndex(scan::kCtrl, true)};
constexpr std::uint8_t kAlts[] = {scan::kAlt, scan::KeyIndex(scan::kAlt, true)};
bool IsModifier(std::uint8_t index) {
  for (const auto* pair : {kShifts, kCtrls, kAlts}) {
    if (index == pair[0] || index == pair[1]) return true;
  }
  return false;
}

// Follows the scan codes a model sends, and what they do to the BIOS and the
// viewer's key states. `reported` are the key events the model was given.
class ScanCodeChecker {
 public:
  ScanCodeChecker(const std::vector<KeyEvent>& reported, bool one_key_at_a_time)
      : reported_(reported), one_key_at_a_time_(one_key_at_a_time) {}

  void Deliver(std::uint8_t byte) {
    bios_.OnKeyboardByte(byte);
    while (bios_.TakeKey()) {
    }
    states_.KeyInterrupt(byte);
    if (byte == scan::kGreyPrefix) {
      prefixed_ = true;
      return;
    }
    const std::uint8_t index = IndexOf(byte, prefixed_);
    prefixed_ = false;
    const bool make = !scan::IsBreak(byte);
    if (make) {
      if (!IsModifier(index)) Made(index);
    } else {
      Check(down_[index], "a break for a key that is not down", index);
    }
    down_[index] = make;
    Check(states_.IsDown(index) == make, "the key-state table does not follow the stream", index);
    const auto& shifts = bios_.Shifts();
    Check(shifts.shift == Held(kShifts) && shifts.ctrl == Held(kCtrls) && shifts.alt == Held(kAlts),
          "the BIOS's Shift, Ctrl or Alt does not follow the stream", index);
  }

  bool Down(std::size_t index) const { return down_[index]; }

  // With releases made up, once everything has timed out.
  void CheckAllReleased() const {
    for (std::size_t i = 0; i < down_.size(); ++i) {
      Check(!down_[i], "a key is still down after every timeout", static_cast<long>(i));
    }
    Check(states_.PendingPrefix() == 0, "the key states still wait for a prefixed byte");
    const auto last = std::find_if(reported_.rbegin(), reported_.rend(),
                                   [](const KeyEvent& e) { return !IsModifier(IndexOf(e.key)); });
    if (last != reported_.rend()) {
      Check(made_ > 0 && reported_[last_match_].key == last->key,
            "the key typed last was not delivered last", static_cast<long>(last_match_));
    }
  }

 private:
  bool Held(const std::uint8_t* pair) const { return down_[pair[0]] || down_[pair[1]]; }

  // A key's make (a press, a repeat or a tap): a later event for that key than the
  // last one delivered, with exactly its modifiers down.
  void Made(std::uint8_t index) {
    if (one_key_at_a_time_) {
      for (std::size_t i = 0; i < down_.size(); ++i) {
        if (!IsModifier(static_cast<std::uint8_t>(i)) && i != index) {
          Check(!down_[i], "two keys down at once", static_cast<long>(i));
        }
      }
    }
    const auto same = [&](const KeyEvent& event) {
      return event.action != KeyAction::kRelease && IndexOf(event.key) == index &&
             event.key.shift == Held(kShifts) && event.key.ctrl == Held(kCtrls) &&
             event.key.alt == Held(kAlts);
    };
    std::size_t k = made_ == 0 ? 0 : last_match_ + 1;
    while (k < reported_.size() && !same(reported_[k])) ++k;
    Check(k < reported_.size(),
          "a make for no key reported, out of order or without exactly its modifiers", index);
    last_match_ = k;
    ++made_;
  }

  const std::vector<KeyEvent>& reported_;
  const bool one_key_at_a_time_;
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

// With releases reported, once the queue has gone through: down is what the model
// says, and no key but a modifier (which the keys reported with it may hold) is
// down when its last report released it.
void CheckDownAsReported(const ScanCodeChecker& checker,
                         const kvt8::terminal::ReportedReleases& model,
                         const std::vector<KeyEvent>& reported) {
  std::array<bool, 256> released{};
  for (const KeyEvent& event : reported) {
    released[IndexOf(event.key)] = event.action == KeyAction::kRelease;
  }
  for (std::size_t i = 0; i < 256; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    const KeyStroke key{scan::MakeOf(index), (index & scan::kGreyIndexBit) != 0};
    Check(checker.Down(i) == model.Down(key), "the stream and the model disagree on a key",
          static_cast<long>(i));
    Check(!(checker.Down(i) && released[i] && !IsModifier(static_cast<std::uint8_t>(i))),
          "a key is down after its release", static_cast<long>(i));
  }
}

// The reads fed as a terminal host feeds them: before each wait, resolve what
// timed out and take one delivery from the model; sleep until the next read or
// the next deadline; after the last read, on until nothing is left to do. The
// model gets every event the parser gives, as the terminal host passes them on,
// unless `pass_releases` is false; the one that makes releases up is checked
// against the keys pressed alone. Returns the scan codes the model sent.
template <typename Model>
std::vector<std::uint8_t> RunHost(const std::vector<Read>& reads, bool meta,
                                  bool pass_releases = true) {
  constexpr bool reports_releases = std::is_same_v<Model, kvt8::terminal::ReportedReleases>;
  kvt8::terminal::KeyParser parser;
  parser.SetEightBitMeta(meta);
  Model model;
  std::vector<KeyEvent> reported;
  ScanCodeChecker checker(reported, !reports_releases);
  std::vector<KeyEvent> events;
  std::vector<std::uint8_t> scan_codes;
  std::vector<std::uint8_t> sent;
  std::size_t next = 0;
  Nanoseconds now = kStart;
  const auto accept = [&] {
    for (const KeyEvent& event : events) {
      const bool release = event.action == KeyAction::kRelease;
      if (release && !pass_releases) continue;
      model.Accept(event.key, event.action, now);
      if (reports_releases || !release) reported.push_back(event);
    }
    events.clear();
  };
  for (int wakes = 0;; ++wakes) {
    Check(wakes < 1'000'000, "the keyboard model never settles");
    parser.Expire(now, events);
    accept();
    scan_codes.clear();
    model.TakeDue(now, scan_codes);
    for (const std::uint8_t byte : scan_codes) checker.Deliver(byte);
    sent.insert(sent.end(), scan_codes.begin(), scan_codes.end());
    if (!scan_codes.empty()) continue;  // the program takes them and waits again

    std::optional<Nanoseconds> wake = Earliest(parser.Deadline(), model.Deadline(now));
    if (next < reads.size()) wake = Earliest(wake, reads[next].at);
    if (!wake) break;
    now = std::max(now, *wake);
    if (next < reads.size() && reads[next].at <= now) {
      parser.Feed(reads[next].bytes, now, events);
      accept();
      ++next;
    }
  }
  Check(next == reads.size(), "reads left when the host settled");
  if constexpr (!reports_releases) {
    checker.CheckAllReleased();
  } else {
    CheckDownAsReported(checker, model, reported);
  }
  return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  // From the input's tail: the cuts, the time between reads when paced, 8-bit meta.
  const int cut_count = provider.ConsumeIntegralInRange(0, 8);
  std::vector<std::size_t> cuts;
  for (int i = 0; i < cut_count; ++i) cuts.push_back(provider.ConsumeIntegral<std::uint16_t>());
  const auto gap = milliseconds(provider.ConsumeIntegralInRange(0, 200));
  const bool meta = provider.ConsumeBool();
  const std::vector<std::uint8_t> stream = provider.ConsumeRemainingBytes<std::uint8_t>();
  for (std::size_t& cut : cuts) cut %= stream.size() + 1;

  const auto whole = ParseAll(Pieces(stream, {}, Nanoseconds(0)), meta);
  for (const KeyEvent& event : whole) {
    Check(event.key.scan_code != 0 && !scan::IsBreak(event.key.scan_code),
          "a key whose scan code no make has", event.key.scan_code);
  }
  // The chosen pieces, within the Esc timeout of each other.
  Check(ParseAll(Pieces(stream, cuts, microseconds(100)), meta) == whole,
        "the keys change when the input is cut");
  if (stream.size() <= 256) {
    std::vector<std::size_t> every(stream.size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    Check(ParseAll(Pieces(stream, every, microseconds(10)), meta) == whole,
          "the keys change when the input comes a byte at a time");
  }

  // As a host feeds it, to either model: all in one read, and paced at the chosen
  // gap, where the timeouts may fall between the pieces. The model that makes
  // releases up sends the same whether or not it is given the reported ones.
  for (const auto& reads : {Pieces(stream, {}, Nanoseconds(0)), Pieces(stream, cuts, gap)}) {
    Check(RunHost<kvt8::terminal::SynthesizedReleases>(reads, meta) ==
              RunHost<kvt8::terminal::SynthesizedReleases>(reads, meta, false),
          "releases change what the presses-only model sends");
    RunHost<kvt8::terminal::ReportedReleases>(reads, meta);
  }
  return 0;
}
