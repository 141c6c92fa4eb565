// One key as the terminal reports it, in PC keyboard terms: the key's scan code
// (set 1), whether it is one of the grey keys sent with the E0h prefix, and the
// modifiers held with it; and what happened to it (KeyEvent).
#pragma once

#include <cstdint>

namespace kvt8::terminal {

struct KeyStroke {
  std::uint8_t scan_code = 0;
  bool grey = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;

  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// kPress, kRepeat and kRelease come from terminals that report what each key does
// (the kitty keyboard protocol). kTap is a press from a form that never has a
// release reported (a character, an ESC-prefixed key): its release is for the
// keyboard model to make up.
enum class KeyAction { kPress, kRepeat, kRelease, kTap };

struct KeyEvent {
  KeyStroke key;
  KeyAction action = KeyAction::kTap;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Scan codes the terminal keys map to.
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kMinus = 0x0C;
inline constexpr std::uint8_t kEquals = 0x0D;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kCtrl = 0x1D;
inline constexpr std::uint8_t kLeftShift = 0x2A;
inline constexpr std::uint8_t kRightShift = 0x36;
inline constexpr std::uint8_t kAlt = 0x38;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF11 = 0x57;
inline constexpr std::uint8_t kF12 = 0x58;
inline constexpr std::uint8_t kHome = 0x47;  // grey keys share the keypad's codes
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kKeypadMinus = 0x4A;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kKeypad5 = 0x4C;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kKeypadPlus = 0x4E;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kKeypadStar = 0x37;
inline constexpr std::uint8_t kSlash = 0x35;  // grey: keypad slash
inline constexpr std::uint8_t kBreakBit = 0x80;
inline constexpr std::uint8_t kGreyPrefix = 0xE0;
}  // namespace scan

// Shift, Ctrl and Alt themselves (the grey Ctrl and Alt are the right-hand ones).
inline bool IsModifierKey(const KeyStroke& key) {
  return key.scan_code == scan::kLeftShift || key.scan_code == scan::kRightShift ||
         key.scan_code == scan::kCtrl || key.scan_code == scan::kAlt;
}

// The key a character from the terminal stands for on a US keyboard: printable
// ASCII, the C0 controls as Ctrl-letters (CR as Enter, HT as Tab, BS and DEL as
// Backspace, ESC as Esc). "+" is the keypad's plus: the reader has a use for that
// key and none for Shift-=, and no terminal without a keyboard protocol tells the
// two apart. Null for bytes no key sends (8-bit bytes).
const KeyStroke* KeyForCharacter(std::uint8_t character);

}  // namespace kvt8::terminal
