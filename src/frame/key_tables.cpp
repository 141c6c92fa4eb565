// The main loop's two tables: which key codes stand in for others, and which
// action each remaining code runs.
#include "frame/program.h"

namespace kvt8::frame {

std::uint16_t TranslateKey(std::uint16_t key_code) {
  switch (key_code) {
    case 0x4A2D: return 0x0C2D;  // keypad minus -> minus
    case 0x4E2B: return 0x0D3D;  // keypad plus -> equals
    case 0x4D00: return 0x1C0D;  // Right -> Enter
    case 0x4B00: return 0x011B;  // Left -> Esc
    default: return key_code;
  }
}

Action DispatchKey(std::uint16_t key_code) {
  switch (key_code) {
    case 0x1C0D: return Action::kSelectItem;
    case 0x4800: return Action::kMoveUp;
    case 0x5000: return Action::kMoveDown;
    case 0x011B: return Action::kCloseSubmenu;
    case 0x2D00: return Action::kExit;  // Alt-X
    case 0x1000: return Action::kExit;  // Alt-Q
    case 0x0C2D: return Action::kQuieter;
    case 0x0D3D: return Action::kLouder;
    default: break;
  }
  // The M key in any shift state is matched on its scan code alone.
  if ((key_code >> 8) == 0x32) return Action::kToggleMusic;
  return Action::kNone;
}

}  // namespace kvt8::frame
