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
// of them is ever delivered as keys. So are the string controls (DCS, SOS, PM, APC
// and OSC, as ESC P, X, ^, _, ] or as the 8-bit 90h, 98h, 9Eh, 9Fh, 9Dh): a
// terminal's answers come in them, and their text must not pass for keys. One ends
// at its terminator (ST: ESC \, or 9Ch for a string begun in 8-bit form; BEL too
// for OSC), or when CAN or SUB cancels it, or at any other ESC, which begins a new
// sequence, unless that ESC is the first half of ST, whose "\" may come as late as
// any other byte of the string. So that a string that never ends cannot swallow the
// keyboard, it is also given up, dropped, after kStringTimeout without a byte of it
// (an ESC last in it is then the Esc key), or once it is kStringLimit bytes long
// (what follows is then read as keys). Numbers in a sequence may be of any length:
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
  // A string is text the terminal writes, not keys, and a link that delays a
  // sequence's bytes by more than kEscapeTimeout cuts a long string as easily, its
  // terminator included: a pause that long inside a string does not end it.
  static constexpr platform::Nanoseconds kStringTimeout = std::chrono::milliseconds(500);
  // Terminals send a string whole, in one write, and the strings they answer with
  // (reports of colours, titles, settings) are a few hundred bytes at most. A legacy
  // terminal sends a string's introducer for Alt-Shift-P or -X, or Alt-^, -_ or -]:
  // the timeout gives back the keys typed after it, the limit those of a paste or a
  // held key that leaves no pause.
  static constexpr std::size_t kStringLimit = 1024;

  // What the terminal said to the queries of the start-up negotiation. Each query
  // asks for the kitty keyboard flags and then the primary device attributes, so
  // an answer with the attributes ("CSI ? ... c") ends a round, and the flags
  // ("CSI ? flags u") belong to the round they came in. The first also asks for
  // the state of DEC private modes (DECRQM); each answer, "CSI ? mode ; state $ y",
  // is kept whenever it comes.
  static constexpr int kRoundsKept = 2;
  static constexpr int kModeReportsKept = 8;
  struct ModeReport {
    std::uint32_t mode = 0;
    // 0 not recognised, 1 set, 2 reset, 3 permanently set, 4 permanently reset.
    std::uint32_t state = 0;
  };
  struct Replies {
    // Rounds answered so far (counted up to kRoundsKept).
    int device_attributes = 0;
    // The kitty flags answered in each of the first rounds, where any came.
    std::array<std::optional<std::uint32_t>, kRoundsKept> kitty_flags;
    // The modes reported, in the order of their first report; a later report of
    // the same mode replaces the earlier one, and modes beyond the first
    // kModeReportsKept are not kept.
    std::array<ModeReport, kModeReportsKept> modes{};
    int mode_count = 0;
    // The state reported for `mode`, if any came.
    std::optional<std::uint32_t> ModeState(std::uint32_t mode) const {
      for (int i = 0; i < mode_count; ++i) {
        if (modes[static_cast<std::size_t>(i)].mode == mode)
          return modes[static_cast<std::size_t>(i)].state;
      }
      return std::nullopt;
    }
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
  // When the pending ESC (or partial sequence, or UTF-8 lead byte) must be
  // resolved; none if nothing is pending that a timeout resolves.
  std::optional<platform::Nanoseconds> Deadline() const;
  // Resolves what is pending once its deadline has passed by `now`: a lone ESC is
  // Esc; with "[" or "O" after it, Alt with that key; a longer partial sequence is
  // dropped, and so is an unfinished string (an ESC last in it is Esc); a lone lead
  // byte under 8-bit meta is that meta key.
  void Expire(platform::Nanoseconds now, std::vector<KeyEvent>& out);

  bool Pending() const { return state_ != State::kGround; }
  const Replies& TerminalReplies() const { return replies_; }

  // Parameters of the sequence being read: up to kFields fields separated by ";",
  // each of up to kSubfields numbers separated by ":". Fields beyond those are
  // read and not kept: terminals' answers can be long (xterm's device attributes
  // list a dozen), while no key needs more.
  static constexpr int kFields = 4;
  static constexpr int kSubfields = 3;

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8Lead, kUtf8Tail, kString, kStringEscape };

  struct Parameters {
    std::uint32_t values[kFields][kSubfields] = {};
    bool given[kFields][kSubfields] = {};
    int fields = 0;         // fields begun; 0 while nothing has been read
    int subfield = 0;       // of the last field
    char marker = 0;        // a private marker (< = > ?) as the first byte
    char intermediate = 0;  // "$" before the final byte (a mode report)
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
  // Pre: a string's introducer has just been read (`osc`: it was OSC, which BEL
  // may end too; `eight_bit`: in its 8-bit form, which 9Ch may end).
  void BeginString(bool osc, bool eight_bit);
  void StringByte(std::uint8_t byte, std::vector<KeyEvent>& out);
  // Pre: the final byte of "ESC [ params final" has just been read.
  void FinishCsi(std::uint8_t final_byte, std::vector<KeyEvent>& out);
  // Pre: the final byte of "ESC O [params] final" has just been read.
  void FinishSs3(std::uint8_t final_byte, std::vector<KeyEvent>& out);
  void NoteModeReport(std::uint32_t mode, std::uint32_t state);

  State state_ = State::kGround;
  platform::Nanoseconds pending_since_{0};
  Parameters parameters_;
  bool malformed_ = false;  // the sequence being read will be dropped
  int utf8_tail_ = 0;       // continuation bytes still to skip
  std::uint8_t utf8_lead_ = 0;
  bool string_osc_ = false;        // the string being read is an OSC
  bool string_eight_bit_ = false;  // and began in 8-bit form
  std::size_t string_length_ = 0;  // its bytes read so far
  bool eight_bit_meta_ = false;
  Replies replies_;
  std::optional<std::uint32_t> kitty_flags_this_round_;
  platform::Nanoseconds now_{0};
};

}  // namespace kvt8::terminal
