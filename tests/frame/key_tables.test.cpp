#include <gtest/gtest.h>

#include "frame/program.h"

namespace kvt8::frame {
namespace {

TEST(MainLoopTables, TranslationThenDispatch) {
  struct Case {
    std::uint16_t key_code;
    Action action;
  };
  const Case cases[] = {
      {0x1C0D, Action::kSelectItem},   {0x4D00, Action::kSelectItem},  // Enter, Right
      {0x4800, Action::kMoveUp},       {0x5000, Action::kMoveDown},
      {0x011B, Action::kCloseSubmenu}, {0x4B00, Action::kCloseSubmenu},  // Esc, Left
      {0x2D00, Action::kExit},         {0x1000, Action::kExit},          // Alt-X, Alt-Q
      {0x0C2D, Action::kQuieter},      {0x4A2D, Action::kQuieter},       // minus, keypad minus
      {0x0D3D, Action::kLouder},       {0x4E2B, Action::kLouder},        // equals, keypad plus
      {0x326D, Action::kToggleMusic},  {0x324D, Action::kToggleMusic},   // m, M
      {0x320D, Action::kToggleMusic},  {0x3200, Action::kToggleMusic},   // Ctrl-M, Alt-M
      {0x0D2B, Action::kNone},         {0x0C5F, Action::kNone},          // Shift-equals, underscore
      {0x1C0A, Action::kNone},         {0x3B00, Action::kNone},          // Ctrl-Enter, F1
      {0x2D78, Action::kNone},         {0x0000, Action::kNone},          // x, nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DispatchKey(TranslateKey(c.key_code)), c.action) << std::hex << c.key_code;
  }
}

TEST(MainLoopTables, NoTranslationFeedsAnother) {
  // Each replacement is final: translating twice changes nothing more.
  for (const int value : {0x4A2D, 0x4E2B, 0x4D00, 0x4B00}) {
    const auto code = static_cast<std::uint16_t>(value);
    const std::uint16_t once = TranslateKey(code);
    EXPECT_NE(once, code);
    EXPECT_EQ(TranslateKey(once), once);
  }
}

}  // namespace
}  // namespace kvt8::frame
