// The main loop's two tables: which key codes stand in for others, and which
// action each remaining code runs.
#include "frame/program.h"
#include "platform/pc_keys.h"

namespace kvt8::frame {

namespace code = platform::key_code;

std::uint16_t TranslateKey(std::uint16_t key_code) {
  switch (key_code) {
    case code::kKeypadMinus:
      return code::kMinus;
    case code::kKeypadPlus:
      return code::kEquals;
    case code::kRight:
      return code::kEnter;
    case code::kLeft:
      return code::kEsc;
    default:
      return key_code;
  }
}

Action DispatchKey(std::uint16_t key_code) {
  switch (key_code) {
    case code::kEnter:
      return Action::kSelectItem;
    case code::kUp:
      return Action::kMoveUp;
    case code::kDown:
      return Action::kMoveDown;
    case code::kEsc:
      return Action::kCloseSubmenu;
    case code::kAltX:
      return Action::kExit;
    case code::kAltQ:
      return Action::kExit;
    case code::kMinus:
      return Action::kQuieter;
    case code::kEquals:
      return Action::kLouder;
    default:
      break;
  }
  // The M key in any shift state is matched on its scan code alone.
  if (code::ScanCodeOf(key_code) == platform::scan::kM) return Action::kToggleMusic;
  return Action::kNone;
}

}  // namespace kvt8::frame
