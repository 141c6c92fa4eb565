// Turns the bytes an xterm-compatible terminal sends for keys into KeyStrokes. Pure:
// bytes and the time they arrived go in, strokes come out; it never reads by itself.
// A sequence split across reads stays pending until its end arrives. A lone ESC is
// ambiguous (the Esc key, or the start of a sequence or of an Alt-key), so it is
// resolved as Esc when nothing follows within kEscapeTimeout; the caller folds
// Deadline() into its wait and calls Expire when it passes.
//
// Unknown or malformed sequences are read to their end and dropped whole; nothing
// of them is ever delivered as keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontends/terminal/key_stroke.h"
#include "platform/host.h"

namespace kvt8::terminal {

class KeyParser {
 public:
  // Long enough for a sequence's bytes to follow their ESC through a terminal, a
  // multiplexer or an ssh link; short enough that Esc feels immediate.
  static constexpr platform::Nanoseconds kEscapeTimeout = std::chrono::milliseconds(40);

  // Appends to `out` every key completed by `bytes`, which arrived at `now`.
  void Feed(std::span<const std::uint8_t> bytes, platform::Nanoseconds now,
            std::vector<KeyStroke>& out);
  // When the pending ESC (or partial sequence) must be resolved; none if nothing is
  // pending.
  std::optional<platform::Nanoseconds> Deadline() const;
  // Resolves a pending ESC whose deadline has passed by `now`: alone it is Esc; with
  // "[" or "O" after it, Alt with that key; a longer partial sequence is dropped.
  void Expire(platform::Nanoseconds now, std::vector<KeyStroke>& out);

  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8Tail };

  void FeedByte(std::uint8_t byte, std::vector<KeyStroke>& out);
  void Ground(std::uint8_t byte, std::vector<KeyStroke>& out);
  // Pre: the final byte of "ESC [ params final" has just been read.
  void FinishCsi(std::uint8_t final_byte, std::vector<KeyStroke>& out);
  // Pre: the final byte of "ESC O [params] final" has just been read.
  void FinishSs3(std::uint8_t final_byte, std::vector<KeyStroke>& out);

  State state_ = State::kGround;
  platform::Nanoseconds escape_at_{0};
  std::string parameters_;  // parameter bytes of the sequence being read
  bool malformed_ = false;  // the sequence being read will be dropped
  int utf8_tail_ = 0;       // continuation bytes still to skip
  platform::Nanoseconds now_{0};
};

}  // namespace kvt8::terminal
