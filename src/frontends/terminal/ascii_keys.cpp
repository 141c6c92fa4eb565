#include <array>

#include "frontends/terminal/key_stroke.h"

namespace kvt8::terminal {
namespace {

struct CharacterTable {
  std::array<KeyStroke, 128> keys{};
  std::array<bool, 128> known{};
};

constexpr CharacterTable BuildTable() {
  CharacterTable t;
  auto set = [&t](char c, std::uint8_t scan_code, bool shift, bool ctrl = false) {
    const auto i = static_cast<std::size_t>(c);
    t.keys[i] = KeyStroke{scan_code, false, shift, ctrl, false};
    t.known[i] = true;
  };
  // The rows of a US keyboard, unshifted and shifted, with their scan codes.
  struct Row {
    const char* plain;
    const char* shifted;
    std::uint8_t first_scan_code;
  };
  constexpr Row kRows[] = {
      {"1234567890-=", "!@#$%^&*()_+", scan::kDigit1},
      {"qwertyuiop[]", "QWERTYUIOP{}", scan::kQ},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", scan::kA},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", scan::kBackslash},
  };
  for (const Row& row : kRows) {
    for (std::size_t k = 0; row.plain[k] != '\0'; ++k) {
      const auto scan_code = static_cast<std::uint8_t>(row.first_scan_code + k);
      set(row.plain[k], scan_code, false);
      set(row.shifted[k], scan_code, true);
    }
  }
  set(' ', scan::kSpace, false);
  set('+', scan::kKeypadPlus, false);
  // C0 controls: Ctrl with the letter (or symbol) key whose code is the control's.
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const auto control = static_cast<char>(letter - 'a' + 1);
    set(control, t.keys[static_cast<std::size_t>(letter)].scan_code, false, true);
  }
  set('\0', scan::kSpace, false, true);           // Ctrl-Space
  set('\x1c', scan::kBackslash, false, true);     // Ctrl-backslash
  set('\x1d', scan::kRightBracket, false, true);  // Ctrl-]
  set('\x1e', scan::kDigit6, true, true);         // Ctrl-^
  set('\x1f', scan::kMinus, true, true);          // Ctrl-_
  // Controls that terminals send for keys of their own.
  set('\r', scan::kEnter, false);
  set('\n', scan::kEnter, false, true);  // Ctrl-J, Ctrl-Enter on some terminals
  set('\t', scan::kTab, false);
  set('\b', scan::kBackspace, false);
  set('\x7f', scan::kBackspace, false);
  set('\x1b', scan::kEsc, false);
  return t;
}

constexpr CharacterTable kTable = BuildTable();

}  // namespace

const KeyStroke* KeyForCharacter(std::uint8_t character) {
  if (character >= 128 || !kTable.known[character]) return nullptr;
  return &kTable.keys[character];
}

}  // namespace kvt8::terminal
