// Turns the bytes a terminal sends for keys into KeyEvents. Pure: bytes and the
// time they arrived go in, events come out; it never reads by itself. A sequence
// split across reads stays pending until its end arrives. A lone ESC is ambiguous
// (the Esc key, or the start of a sequence or of an Alt-key), so it is resolved as
// Esc when nothing follows within kEscapeTimeout; the caller folds Deadline() into
// its wait and calls Expire when it passes.
//
// It reads the xterm forms (CSI and SS3 cursor and function keys with modifiers,
// "CSI 27 ; mods ; code ~" of modifyOtherKeys, "CSI code ; mods u"), the kitty
// keyboard protocol's forms ("CSI code ; mods:event u" with press, repeat and
// release, its keypad and modifier keys, its event types on the "~" and letter
// forms), ESC-prefixed Alt keys and, when switched on, 8-bit meta. Forms that
// carry no event type are presses (CSI forms) or taps (characters, ESC prefix,
// SS3, 8-bit meta). It also notes the terminal's answers to the keyboard queries
// (Replies), which arrive in the same stream.
//
// Unknown or malformed sequences are read to their end and dropped whole; nothing
// of them is ever delivered as keys. Numbers in a sequence may be of any length:
// they saturate, and a number too large for any key makes the sequence name none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frontends/terminal/key_stroke.h"
#include "platform/host.h"

namespace kvt8::terminal {

class KeyParser {
 public:
  // Long enough for a sequence's bytes to follow their ESC through a terminal, a
  // multiplexer or an ssh link; short enough that Esc feels immediate.
  static constexpr platform::Nanoseconds kEscapeTimeout = std::chrono::milliseconds(40);

  // What the terminal said to the queries of the keyboard negotiation. Each query
  // asks for the kitty keyboard flags and then the primary device attributes, so
  // an answer with the attributes ("CSI ? ... c") ends a round, and the flags
  // ("CSI ? flags u") belong to the round they came in.
  static constexpr int kRoundsKept = 2;
  struct Replies {
    // Rounds answered so far (counted up to kRoundsKept).
    int device_attributes = 0;
    // The kitty flags answered in each of the first rounds, where any came.
    std::array<std::optional<std::uint32_t>, kRoundsKept> kitty_flags;
  };

  // 8-bit meta: a byte A0h..FFh, or a UTF-8 character U+00A0..U+00FF, stands for
  // Alt with the ASCII character of its low seven bits (xterm's default for Alt).
  // Off by default; only for terminals that answered no keyboard protocol, where
  // no other key sends such a character. A UTF-8 lead byte waits (as ESC does) for
  // its continuation to tell a character from a meta byte.
  void SetEightBitMeta(bool on) { eight_bit_meta_ = on; }

  // Appends to `out` every key event completed by `bytes`, which arrived at `now`.
  void Feed(std::span<const std::uint8_t> bytes, platform::Nanoseconds now,
            std::vector<KeyEvent>& out);
  // The same, keeping only the keys pressed (presses, repeats, taps), for callers
  // that have no use for releases.
  void Feed(std::span<const std::uint8_t> bytes, platform::Nanoseconds now,
            std::vector<KeyStroke>& out);
  // When the pending ESC (or partial sequence, or UTF-8 lead byte) must be
  // resolved; none if nothing is pending that a timeout resolves.
  std::optional<platform::Nanoseconds> Deadline() const;
  // Resolves what is pending once its deadline has passed by `now`: a lone ESC is
  // Esc; with "[" or "O" after it, Alt with that key; a longer partial sequence is
  // dropped; a lone lead byte under 8-bit meta is that meta key.
  void Expire(platform::Nanoseconds now, std::vector<KeyEvent>& out);
  void Expire(platform::Nanoseconds now, std::vector<KeyStroke>& out);

  bool Pending() const { return state_ != State::kGround; }
  const Replies& TerminalReplies() const { return replies_; }

  // Parameters of the sequence being read: up to kFields fields separated by ";",
  // each of up to kSubfields numbers separated by ":". Fields beyond those are
  // read and not kept: terminals' answers can be long (xterm's device attributes
  // list a dozen), while no key needs more.
  static constexpr int kFields = 4;
  static constexpr int kSubfields = 3;

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8Lead, kUtf8Tail };

  struct Parameters {
    std::uint32_t values[kFields][kSubfields] = {};
    bool given[kFields][kSubfields] = {};
    int fields = 0;     // fields begun; 0 while nothing has been read
    int subfield = 0;   // of the last field
    char marker = 0;    // a private marker (< = > ?) as the first byte
    bool saturated = false;
    bool overflowed = false;  // fields beyond kFields were read and not kept
    std::uint32_t Value(int field, int sub, std::uint32_t absent) const {
      return field < fields && given[field][sub] ? values[field][sub] : absent;
    }
  };

  void FeedByte(std::uint8_t byte, std::vector<KeyEvent>& out);
  void Ground(std::uint8_t byte, std::vector<KeyEvent>& out);
  void Parameter(std::uint8_t byte);
  void EightBitMeta(std::uint8_t low_seven_bits, std::vector<KeyEvent>& out);
  // Pre: the final byte of "ESC [ params final" has just been read.
  void FinishCsi(std::uint8_t final_byte, std::vector<KeyEvent>& out);
  // Pre: the final byte of "ESC O [params] final" has just been read.
  void FinishSs3(std::uint8_t final_byte, std::vector<KeyEvent>& out);

  State state_ = State::kGround;
  platform::Nanoseconds pending_since_{0};
  Parameters parameters_;
  bool malformed_ = false;  // the sequence being read will be dropped
  int utf8_tail_ = 0;       // continuation bytes still to skip
  std::uint8_t utf8_lead_ = 0;
  bool eight_bit_meta_ = false;
  Replies replies_;
  std::optional<std::uint32_t> kitty_flags_this_round_;
  platform::Nanoseconds now_{0};
  std::vector<KeyEvent> events_;  // for the KeyStroke overloads
};

}  // namespace kvt8::terminal
