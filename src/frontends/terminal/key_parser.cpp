#include "frontends/terminal/key_parser.h"

#include <algorithm>

namespace kvt8::terminal {
namespace {

// Numbers saturate here, one past the last Unicode code point: beyond every number
// a key is sent with, so such a sequence names no key and is dropped.
constexpr std::uint32_t kParameterCeiling = 0x110000;

KeyStroke Key(std::uint8_t scan_code, bool grey = false) { return KeyStroke{scan_code, grey}; }

// The modifier parameter of xterm and of the kitty protocol: 1 + (1 shift, 2 alt,
// 4 ctrl, 8 xterm's meta or the kitty protocol's super, 32 the kitty protocol's
// meta); meta and super count as Alt, hyper (16) and the lock bits (64, 128) are
// no modifier here.
void ApplyModifiers(std::uint32_t parameter, KeyStroke& key) {
  if (parameter < 2) return;
  const std::uint32_t bits = parameter - 1;
  key.shift = key.shift || (bits & 1) != 0;
  key.alt = key.alt || (bits & 2) != 0 || (bits & 8) != 0 || (bits & 32) != 0;
  key.ctrl = key.ctrl || (bits & 4) != 0;
}

std::optional<KeyStroke> CursorKeyFor(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return Key(scan::kUp, true);
    case 'B':
      return Key(scan::kDown, true);
    case 'C':
      return Key(scan::kRight, true);
    case 'D':
      return Key(scan::kLeft, true);
    case 'H':
      return Key(scan::kHome, true);
    case 'F':
      return Key(scan::kEnd, true);
    case 'E':
      return Key(scan::kKeypad5);
    case 'P':
      return Key(scan::kF1);
    case 'Q':
      return Key(scan::kF2);
    case 'R':
      return Key(scan::kF3);
    case 'S':
      return Key(scan::kF4);
    default:
      return std::nullopt;
  }
}

// "CSI n ~" keys of the editing block and the function keys.
std::optional<KeyStroke> TildeKeyFor(std::uint32_t n) {
  switch (n) {
    case 1:
    case 7:
      return Key(scan::kHome, true);
    case 4:
    case 8:
      return Key(scan::kEnd, true);
    case 2:
      return Key(scan::kInsert, true);
    case 3:
      return Key(scan::kDelete, true);
    case 5:
      return Key(scan::kPageUp, true);
    case 6:
      return Key(scan::kPageDown, true);
    case 23:
      return Key(scan::kF11);
    case 24:
      return Key(scan::kF12);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return Key(static_cast<std::uint8_t>(scan::kF1 + n - 11));
  if (n >= 17 && n <= 21) return Key(static_cast<std::uint8_t>(scan::kF6 + n - 17));
  return std::nullopt;
}

// Application keypad mode (ESC =): "SS3 x" for the keypad's own keys.
std::optional<KeyStroke> KeypadKeyFor(std::uint8_t final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return Key(scan::kKeypadDigits[final_byte - 'p']);
  switch (final_byte) {
    case 'M':
      return Key(scan::kEnter, true);
    case 'j':
      return Key(scan::kKeypadStar);
    case 'k':
      return Key(scan::kKeypadPlus);
    case 'm':
      return Key(scan::kKeypadMinus);
    case 'n':
      return Key(scan::kKeypadPeriod);
    case 'o':
      return Key(scan::kSlash, true);
    default:
      return std::nullopt;
  }
}

std::optional<KeyStroke> CharacterKeyFor(std::uint32_t code) {
  if (code >= 128) return std::nullopt;
  const KeyStroke* key = KeyForCharacter(static_cast<std::uint8_t>(code));
  if (key == nullptr) return std::nullopt;
  return *key;
}

// The key codes of "CSI code ... u": characters of the unshifted key, and the kitty
// protocol's own numbers for the keys that have no character.
std::optional<KeyStroke> CodeKeyFor(std::uint32_t code) {
  if (code < 128) return CharacterKeyFor(code);
  // The keypad, told from the grey keys, whatever its Num Lock says.
  constexpr std::uint32_t kKeypadFirst = 57399;  // KP_0 .. KP_9
  if (code >= kKeypadFirst && code < kKeypadFirst + 10)
    return Key(scan::kKeypadDigits[code - kKeypadFirst]);
  switch (code) {
    case 57409:
      return Key(scan::kKeypadPeriod);  // KP_DECIMAL
    case 57410:
      return Key(scan::kSlash, true);  // KP_DIVIDE
    case 57411:
      return Key(scan::kKeypadStar);  // KP_MULTIPLY
    case 57412:
      return Key(scan::kKeypadMinus);  // KP_SUBTRACT
    case 57413:
      return Key(scan::kKeypadPlus);  // KP_ADD
    case 57414:
      return Key(scan::kEnter, true);  // KP_ENTER
    case 57417:
      return Key(scan::kLeft);  // KP_LEFT
    case 57418:
      return Key(scan::kRight);  // KP_RIGHT
    case 57419:
      return Key(scan::kUp);  // KP_UP
    case 57420:
      return Key(scan::kDown);  // KP_DOWN
    case 57421:
      return Key(scan::kPageUp);  // KP_PAGE_UP
    case 57422:
      return Key(scan::kPageDown);  // KP_PAGE_DOWN
    case 57423:
      return Key(scan::kHome);  // KP_HOME
    case 57424:
      return Key(scan::kEnd);  // KP_END
    case 57425:
      return Key(scan::kInsert);  // KP_INSERT
    case 57426:
      return Key(scan::kDelete);  // KP_DELETE
    case 57427:
      return Key(scan::kKeypad5);  // KP_BEGIN
    // The modifier keys' own events.
    case 57441:
      return Key(scan::kLeftShift);  // LEFT_SHIFT
    case 57442:
      return Key(scan::kCtrl);  // LEFT_CONTROL
    case 57443:
      return Key(scan::kAlt);  // LEFT_ALT
    case 57447:
      return Key(scan::kRightShift);  // RIGHT_SHIFT
    case 57448:
      return Key(scan::kCtrl, true);  // RIGHT_CONTROL
    case 57449:
      return Key(scan::kAlt, true);  // RIGHT_ALT
    case 57453:
      return Key(scan::kAlt, true);  // ISO_LEVEL3_SHIFT (AltGr)
    default:
      return std::nullopt;  // lock, media, super... keys
  }
}

std::optional<KeyAction> ActionFor(std::uint32_t event_type) {
  switch (event_type) {
    case 1:
      return KeyAction::kPress;
    case 2:
      return KeyAction::kRepeat;
    case 3:
      return KeyAction::kRelease;
    default:
      return std::nullopt;
  }
}

// The string introducers after ESC, and in their 8-bit forms: DCS, SOS, OSC, PM, APC.
bool IsStringIntroducer(std::uint8_t byte_after_escape) {
  return byte_after_escape == 'P' || byte_after_escape == 'X' || byte_after_escape == ']' ||
         byte_after_escape == '^' || byte_after_escape == '_';
}
constexpr std::uint8_t kEightBitOsc = 0x9D;
bool IsEightBitStringIntroducer(std::uint8_t byte) {
  return byte == 0x90 || byte == 0x98 || byte == kEightBitOsc || byte == 0x9E || byte == 0x9F;
}
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kEightBitSt = 0x9C;

}  // namespace

void KeyParser::Feed(std::span<const std::uint8_t> bytes, platform::Nanoseconds now,
                     std::vector<KeyEvent>& out) {
  now_ = now;
  for (std::uint8_t byte : bytes) FeedByte(byte, out);
}

std::optional<platform::Nanoseconds> KeyParser::Deadline() const {
  if (state_ == State::kGround || state_ == State::kUtf8Tail) return std::nullopt;
  if (state_ == State::kString || state_ == State::kStringEscape)
    return pending_since_ + kStringTimeout;
  return pending_since_ + kEscapeTimeout;
}

void KeyParser::Expire(platform::Nanoseconds now, std::vector<KeyEvent>& out) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  if (state_ == State::kString) {
    // Given up: dropped, whatever it held.
  } else if (state_ == State::kEscape || state_ == State::kStringEscape) {
    out.push_back(KeyEvent{Key(scan::kEsc)});
  } else if (state_ == State::kUtf8Lead) {
    EightBitMeta(utf8_lead_ & 0x7F, out);
  } else if (parameters_.fields == 0 && parameters_.marker == 0 && !malformed_) {
    // "ESC [" or "ESC O" with nothing after: Alt-[ or Alt-O.
    KeyStroke key = *KeyForCharacter(state_ == State::kCsi ? '[' : 'O');
    key.alt = true;
    out.push_back(KeyEvent{key});
  }
  state_ = State::kGround;
}

void KeyParser::FeedByte(std::uint8_t byte, std::vector<KeyEvent>& out) {
  switch (state_) {
    case State::kGround:
      Ground(byte, out);
      return;
    case State::kUtf8Lead:
      if (byte >= 0x80 && byte < 0xC0) {
        if (utf8_lead_ < 0xE0) {
          // A character up to U+07FF; U+00A0..U+00FF stand for 8-bit meta.
          const unsigned code = ((utf8_lead_ & 0x1Fu) << 6) | (byte & 0x3Fu);
          state_ = State::kGround;
          if (code >= 0xA0 && code <= 0xFF)
            EightBitMeta(static_cast<std::uint8_t>(code & 0x7F), out);
        } else {
          utf8_tail_ = utf8_lead_ >= 0xF0 ? 2 : 1;
          state_ = State::kUtf8Tail;
        }
        return;
      }
      // Not a character after all: the lead byte was a meta key by itself.
      state_ = State::kGround;
      EightBitMeta(utf8_lead_ & 0x7F, out);
      Ground(byte, out);
      return;
    case State::kUtf8Tail:
      if (byte >= 0x80 && byte < 0xC0) {
        if (--utf8_tail_ == 0) state_ = State::kGround;
        return;
      }
      state_ = State::kGround;
      Ground(byte, out);
      return;
    case State::kString:
      StringByte(byte, out);
      return;
    case State::kStringEscape:
      if (byte == '\\') {  // ST: the string is over
        state_ = State::kGround;
        return;
      }
      // Any other ESC ends the string unfinished and begins a sequence of its own.
      state_ = State::kEscape;
      FeedByte(byte, out);
      return;
    case State::kEscape:
      if (IsStringIntroducer(byte)) {
        BeginString(byte == ']', false);
        return;
      }
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::kCsi : State::kSs3;
        parameters_ = Parameters{};
        malformed_ = false;
        return;
      }
      if (byte == 0x1B) {  // ESC ESC: the first was the Esc key
        out.push_back(KeyEvent{Key(scan::kEsc)});
        pending_since_ = now_;
        return;
      }
      state_ = State::kGround;
      if (const KeyStroke* key = KeyForCharacter(byte)) {
        KeyStroke with_alt = *key;  // ESC prefix: the terminal's Alt
        with_alt.alt = true;
        out.push_back(KeyEvent{with_alt});
      } else {
        out.push_back(KeyEvent{Key(scan::kEsc)});
        Ground(byte, out);
      }
      return;
    case State::kCsi:
    case State::kSs3:
      if (byte >= 0x20 && byte <= 0x3F) {
        // Intermediate bytes make it a sequence no key sends; one "$" after the
        // parameters may be a mode report.
        if (byte >= 0x30 && parameters_.intermediate == 0)
          Parameter(byte);
        else if (byte == '$' && state_ == State::kCsi && parameters_.intermediate == 0)
          parameters_.intermediate = '$';
        else
          malformed_ = true;
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        const State was = state_;
        state_ = State::kGround;
        if (malformed_) return;
        if (was == State::kCsi)
          FinishCsi(byte, out);
        else
          FinishSs3(byte, out);
        return;
      }
      // A control or 8-bit byte cannot be part of the sequence: drop what was read
      // and take the byte afresh.
      state_ = State::kGround;
      Ground(byte, out);
      return;
  }
}

void KeyParser::Parameter(std::uint8_t byte) {
  Parameters& p = parameters_;
  if (byte >= '<') {  // < = > ?: a private marker, as the first byte only
    if (p.fields == 0 && p.marker == 0)
      p.marker = static_cast<char>(byte);
    else
      malformed_ = true;
    return;
  }
  if (p.fields == 0) p.fields = 1;
  if (p.overflowed) return;
  if (byte == ';') {
    if (p.fields == kFields) {
      p.overflowed = true;
      return;
    }
    ++p.fields;
    p.subfield = 0;
  } else if (byte == ':') {
    if (p.subfield + 1 == kSubfields) {
      malformed_ = true;
      return;
    }
    ++p.subfield;
  } else {
    std::uint32_t& v = p.values[p.fields - 1][p.subfield];
    v = std::min(v * 10 + static_cast<std::uint32_t>(byte - '0'), kParameterCeiling);
    if (v == kParameterCeiling) p.saturated = true;
    p.given[p.fields - 1][p.subfield] = true;
  }
}

void KeyParser::Ground(std::uint8_t byte, std::vector<KeyEvent>& out) {
  if (byte == 0x1B) {
    state_ = State::kEscape;
    pending_since_ = now_;
    return;
  }
  if (IsEightBitStringIntroducer(byte)) {
    // Never a character: in UTF-8 a continuation byte alone, and below 8-bit meta.
    BeginString(byte == kEightBitOsc, true);
    return;
  }
  if (byte >= 0x80) {
    if (eight_bit_meta_) {
      if (byte >= 0xC2 && byte <= 0xF4) {
        // A UTF-8 lead byte, or a meta key: the next byte tells.
        utf8_lead_ = byte;
        state_ = State::kUtf8Lead;
        pending_since_ = now_;
      } else if (byte >= 0xA0) {
        EightBitMeta(byte & 0x7F, out);
      }
      return;
    }
    // Characters beyond ASCII come from no key of the PC layout: skip the whole
    // UTF-8 sequence.
    if (byte >= 0xC0 && byte < 0xF8) {
      utf8_tail_ = byte >= 0xF0 ? 3 : (byte >= 0xE0 ? 2 : 1);
      state_ = State::kUtf8Tail;
    }
    return;
  }
  if (const KeyStroke* key = KeyForCharacter(byte)) out.push_back(KeyEvent{*key});
}

void KeyParser::BeginString(bool osc, bool eight_bit) {
  state_ = State::kString;
  string_osc_ = osc;
  string_eight_bit_ = eight_bit;
  string_length_ = 0;
  pending_since_ = now_;
}

void KeyParser::StringByte(std::uint8_t byte, std::vector<KeyEvent>& out) {
  pending_since_ = now_;  // the timeout counts from the string's last byte
  if (string_length_ == kStringLimit) {
    state_ = State::kGround;  // given up: this byte and what follows are keys
    Ground(byte, out);
    return;
  }
  if (byte == 0x1B) {
    state_ = State::kStringEscape;
    return;
  }
  // 9Ch ends only a string begun in 8-bit form: in one begun by ESC the terminal
  // writes UTF-8, where 9Ch is a continuation byte (as in U+00DC).
  const bool terminator =
      (string_osc_ && byte == kBel) || (string_eight_bit_ && byte == kEightBitSt);
  ++string_length_;
  if (terminator || byte == kCan || byte == kSub) {
    state_ = State::kGround;
  }
}

void KeyParser::EightBitMeta(std::uint8_t low_seven_bits, std::vector<KeyEvent>& out) {
  const KeyStroke* key = KeyForCharacter(low_seven_bits);
  if (key == nullptr) return;
  KeyStroke with_alt = *key;
  with_alt.alt = true;
  out.push_back(KeyEvent{with_alt});
}

void KeyParser::NoteModeReport(std::uint32_t mode, std::uint32_t state) {
  for (int i = 0; i < replies_.mode_count; ++i) {
    if (replies_.modes[static_cast<std::size_t>(i)].mode == mode) {
      replies_.modes[static_cast<std::size_t>(i)].state = state;
      return;
    }
  }
  if (replies_.mode_count == kModeReportsKept) return;
  replies_.modes[static_cast<std::size_t>(replies_.mode_count++)] = ModeReport{mode, state};
}

void KeyParser::FinishCsi(std::uint8_t final_byte, std::vector<KeyEvent>& out) {
  const Parameters& p = parameters_;
  if (p.intermediate != 0) {
    // DECRQM's answer: "CSI ? mode ; state $ y".
    if (p.marker == '?' && final_byte == 'y' && p.fields == 2 && !p.saturated) {
      NoteModeReport(p.Value(0, 0, 0), p.Value(1, 0, 0));
    }
    return;
  }
  if (p.marker == '?') {
    // The terminal's answers: its kitty keyboard flags, its device attributes.
    if (final_byte == 'u') kitty_flags_this_round_ = p.Value(0, 0, 0);
    if (final_byte == 'c' && replies_.device_attributes < kRoundsKept) {
      replies_.kitty_flags[static_cast<std::size_t>(replies_.device_attributes)] =
          kitty_flags_this_round_;
      ++replies_.device_attributes;
    }
    if (final_byte == 'c') kitty_flags_this_round_.reset();
    return;
  }
  if (p.marker != 0 || p.saturated || p.overflowed) return;
  std::optional<KeyStroke> key;
  std::uint32_t modifiers = p.Value(1, 0, 1);
  std::uint32_t event_type = p.Value(1, 1, 1);
  if (final_byte == 'u') {
    key = CodeKeyFor(p.Value(0, 0, 0));
  } else if (final_byte == '~' && p.Value(0, 0, 0) == 27 && p.fields >= 3) {
    // modifyOtherKeys: "CSI 27 ; mods ; code ~".
    key = CharacterKeyFor(p.Value(2, 0, 0));
    event_type = 1;
  } else if (final_byte == '~') {
    key = TildeKeyFor(p.Value(0, 0, 0));
  } else if (final_byte == 'Z') {
    key = KeyStroke{scan::kTab, false, true};  // back tab: Shift-Tab
  } else if (p.Value(0, 0, 1) == 1) {
    key = CursorKeyFor(final_byte);
  }
  const std::optional<KeyAction> action = ActionFor(event_type);
  if (!key || !action) return;
  // A modifier key's own event says what it does; its modifier bits add nothing.
  if (!IsModifierKey(*key)) ApplyModifiers(modifiers, *key);
  out.push_back(KeyEvent{*key, *action});
}

void KeyParser::FinishSs3(std::uint8_t final_byte, std::vector<KeyEvent>& out) {
  const Parameters& p = parameters_;
  if (p.marker != 0 || p.saturated || p.overflowed || p.subfield != 0) return;
  std::optional<KeyStroke> key = CursorKeyFor(final_byte);
  if (!key) key = KeypadKeyFor(final_byte);
  if (!key) return;
  if (p.fields >= 1) ApplyModifiers(p.Value(p.fields - 1, 0, 1), *key);
  out.push_back(KeyEvent{*key});
}

}  // namespace kvt8::terminal
