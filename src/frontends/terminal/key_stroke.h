// One key as the terminal reports it, in PC keyboard terms: the key's scan code
// (set 1), whether it is one of the grey keys sent with the E0h prefix, and the
// modifiers held with it; and what happened to it (KeyEvent).
#pragma once

#include <cstdint>

#include "platform/pc_keys.h"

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

// The PC's scan codes, which the terminal's keys are mapped to.
namespace scan = platform::scan;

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
