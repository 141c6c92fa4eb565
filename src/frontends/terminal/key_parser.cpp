#include "frontends/terminal/key_parser.h"

#include <algorithm>
#include <array>

namespace kvt8::terminal {
namespace {

constexpr std::size_t kMaxParameterBytes = 16;
// Numbers saturate here, beyond every number a key is sent with: such a sequence
// names no key and is dropped.
constexpr int kParameterCeiling = 100'000;

struct Parameters {
  std::array<int, 4> values{};
  int count = 0;
  bool valid = true;  // false for private markers (< = > ?) and numbers too large
};

Parameters ParseParameters(const std::string& text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& v = p.values[static_cast<std::size_t>(p.count - 1)];
      v = std::min(v * 10 + (c - '0'), kParameterCeiling);
      if (v == kParameterCeiling) p.valid = false;
    } else if (c == ';' && p.count < static_cast<int>(p.values.size())) {
      ++p.count;
    } else {
      p.valid = false;
    }
  }
  return p;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl); meta (8) counts as alt.
void ApplyModifiers(int parameter, KeyStroke& key) {
  if (parameter < 2) return;
  const int bits = parameter - 1;
  key.shift = key.shift || (bits & 1) != 0;
  key.alt = key.alt || (bits & 2) != 0 || (bits & 8) != 0;
  key.ctrl = key.ctrl || (bits & 4) != 0;
}

std::optional<KeyStroke> CursorKeyFor(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return KeyStroke{scan::kUp, true};
    case 'B': return KeyStroke{scan::kDown, true};
    case 'C': return KeyStroke{scan::kRight, true};
    case 'D': return KeyStroke{scan::kLeft, true};
    case 'H': return KeyStroke{scan::kHome, true};
    case 'F': return KeyStroke{scan::kEnd, true};
    case 'E': return KeyStroke{scan::kKeypad5, false};
    case 'P': return KeyStroke{scan::kF1, false};
    case 'Q': return KeyStroke{static_cast<std::uint8_t>(scan::kF1 + 1), false};
    case 'R': return KeyStroke{static_cast<std::uint8_t>(scan::kF1 + 2), false};
    case 'S': return KeyStroke{static_cast<std::uint8_t>(scan::kF1 + 3), false};
    default: return std::nullopt;
  }
}

// "CSI n ~" keys of the editing block and the function keys.
std::optional<KeyStroke> TildeKeyFor(int n) {
  switch (n) {
    case 1: case 7: return KeyStroke{scan::kHome, true};
    case 4: case 8: return KeyStroke{scan::kEnd, true};
    case 2: return KeyStroke{scan::kInsert, true};
    case 3: return KeyStroke{scan::kDelete, true};
    case 5: return KeyStroke{scan::kPageUp, true};
    case 6: return KeyStroke{scan::kPageDown, true};
    case 23: return KeyStroke{scan::kF11, false};
    case 24: return KeyStroke{scan::kF12, false};
    default: break;
  }
  if (n >= 11 && n <= 15) return KeyStroke{static_cast<std::uint8_t>(scan::kF1 + n - 11), false};
  if (n >= 17 && n <= 21) return KeyStroke{static_cast<std::uint8_t>(scan::kF1 + 5 + n - 17), false};
  return std::nullopt;
}

// Application keypad mode (ESC =): "SS3 x" for the keypad's own keys.
std::optional<KeyStroke> KeypadKeyFor(std::uint8_t final_byte) {
  // Keypad digits 0 to 9 in scan code order of "SS3 p" to "SS3 y".
  constexpr std::uint8_t kDigits[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (final_byte >= 'p' && final_byte <= 'y') return KeyStroke{kDigits[final_byte - 'p'], false};
  switch (final_byte) {
    case 'M': return KeyStroke{scan::kEnter, true};
    case 'j': return KeyStroke{scan::kKeypadStar, false};
    case 'k': return KeyStroke{scan::kKeypadPlus, false};
    case 'm': return KeyStroke{scan::kKeypadMinus, false};
    case 'n': return KeyStroke{scan::kDelete, false};
    case 'o': return KeyStroke{scan::kSlash, true};
    default: return std::nullopt;
  }
}

}  // namespace

void KeyParser::Feed(std::span<const std::uint8_t> bytes, platform::Nanoseconds now,
                     std::vector<KeyStroke>& out) {
  now_ = now;
  for (std::uint8_t byte : bytes) FeedByte(byte, out);
}

std::optional<platform::Nanoseconds> KeyParser::Deadline() const {
  if (state_ == State::kGround || state_ == State::kUtf8Tail) return std::nullopt;
  return escape_at_ + kEscapeTimeout;
}

void KeyParser::Expire(platform::Nanoseconds now, std::vector<KeyStroke>& out) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  if (state_ == State::kEscape) {
    out.push_back(KeyStroke{scan::kEsc});
  } else if (parameters_.empty() && !malformed_) {
    // "ESC [" or "ESC O" with nothing after: Alt-[ or Alt-O.
    KeyStroke key = *KeyForCharacter(state_ == State::kCsi ? '[' : 'O');
    key.alt = true;
    out.push_back(key);
  }
  state_ = State::kGround;
}

void KeyParser::FeedByte(std::uint8_t byte, std::vector<KeyStroke>& out) {
  switch (state_) {
    case State::kGround:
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
    case State::kEscape:
      if (byte == '[' || byte == 'O') {
        state_ = byte == '[' ? State::kCsi : State::kSs3;
        parameters_.clear();
        malformed_ = false;
        return;
      }
      if (byte == 0x1B) {  // ESC ESC: the first was the Esc key
        out.push_back(KeyStroke{scan::kEsc});
        escape_at_ = now_;
        return;
      }
      state_ = State::kGround;
      if (const KeyStroke* key = KeyForCharacter(byte)) {
        KeyStroke with_alt = *key;  // ESC prefix: the terminal's Alt
        with_alt.alt = true;
        out.push_back(with_alt);
      } else {
        out.push_back(KeyStroke{scan::kEsc});
        Ground(byte, out);
      }
      return;
    case State::kCsi:
    case State::kSs3:
      if (byte >= 0x20 && byte <= 0x3F) {
        // Parameter and intermediate bytes; intermediates make it a sequence no key
        // sends.
        if (byte < 0x30 || parameters_.size() >= kMaxParameterBytes) malformed_ = true;
        else parameters_ += static_cast<char>(byte);
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        const State was = state_;
        state_ = State::kGround;
        if (malformed_) return;
        if (was == State::kCsi) FinishCsi(byte, out);
        else FinishSs3(byte, out);
        return;
      }
      // A control or 8-bit byte cannot be part of the sequence: drop what was read
      // and take the byte afresh.
      state_ = State::kGround;
      Ground(byte, out);
      return;
  }
}

void KeyParser::Ground(std::uint8_t byte, std::vector<KeyStroke>& out) {
  if (byte == 0x1B) {
    state_ = State::kEscape;
    escape_at_ = now_;
    return;
  }
  if (byte >= 0x80) {
    // Characters beyond ASCII come from no key of the PC layout: skip the whole
    // UTF-8 sequence.
    if (byte >= 0xC0 && byte < 0xF8) {
      utf8_tail_ = byte >= 0xF0 ? 3 : (byte >= 0xE0 ? 2 : 1);
      state_ = State::kUtf8Tail;
    }
    return;
  }
  if (const KeyStroke* key = KeyForCharacter(byte)) out.push_back(*key);
}

void KeyParser::FinishCsi(std::uint8_t final_byte, std::vector<KeyStroke>& out) {
  const Parameters p = ParseParameters(parameters_);
  if (!p.valid) return;
  std::optional<KeyStroke> key;
  if (final_byte == '~') {
    if (p.count >= 1) key = TildeKeyFor(p.values[0]);
  } else if (final_byte == 'Z') {
    key = KeyStroke{scan::kTab, false, true};  // back tab: Shift-Tab
  } else if (p.count == 0 || p.values[0] == 1) {
    key = CursorKeyFor(final_byte);
  }
  if (!key) return;
  if (p.count >= 2) ApplyModifiers(p.values[1], *key);
  out.push_back(*key);
}

void KeyParser::FinishSs3(std::uint8_t final_byte, std::vector<KeyStroke>& out) {
  const Parameters p = ParseParameters(parameters_);
  if (!p.valid) return;
  std::optional<KeyStroke> key = CursorKeyFor(final_byte);
  if (!key) key = KeypadKeyFor(final_byte);
  if (!key) return;
  if (p.count >= 1) ApplyModifiers(p.values[p.count - 1], *key);
  out.push_back(*key);
}

}  // namespace kvt8::terminal
