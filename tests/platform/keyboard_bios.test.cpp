#include "platform/keyboard_bios.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvt8::platform {
namespace {

struct KeyCase {
  const char* name;
  std::vector<std::uint8_t> bytes;  // what the keyboard sends, releases included
  std::uint16_t key_code;
};

// Feeds the bytes to a fresh BIOS and returns every key code it stored.
std::vector<std::uint16_t> KeysFrom(const std::vector<std::uint8_t>& bytes) {
  KeyboardBios bios;
  for (std::uint8_t b : bytes) bios.OnKeyboardByte(b);
  std::vector<std::uint16_t> keys;
  while (auto key = bios.TakeKey()) keys.push_back(*key);
  return keys;
}

TEST(KeyboardBios, TranslatesTheKeysTheReaderActsOn) {
  const KeyCase cases[] = {
      {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, 0x4800},
      {"keypad Up", {0x48, 0xC8}, 0x4800},
      {"grey Down", {0xE0, 0x50, 0xE0, 0xD0}, 0x5000},
      {"grey Right", {0xE0, 0x4D, 0xE0, 0xCD}, 0x4D00},
      {"keypad Left", {0x4B, 0xCB}, 0x4B00},
      {"Enter", {0x1C, 0x9C}, 0x1C0D},
      {"grey Enter", {0xE0, 0x1C, 0xE0, 0x9C}, 0x1C0D},
      {"Esc", {0x01, 0x81}, 0x011B},
      {"Alt-X", {0x38, 0x2D, 0xAD, 0xB8}, 0x2D00},
      {"Alt-Q", {0x38, 0x10, 0x90, 0xB8}, 0x1000},
      {"right Alt-X", {0xE0, 0x38, 0x2D, 0xAD, 0xE0, 0xB8}, 0x2D00},
      {"m", {0x32, 0xB2}, 0x326D},
      {"M", {0x2A, 0x32, 0xB2, 0xAA}, 0x324D},
      {"Ctrl-M", {0x1D, 0x32, 0xB2, 0x9D}, 0x320D},
      {"Alt-M", {0x38, 0x32, 0xB2, 0xB8}, 0x3200},
      {"minus", {0x0C, 0x8C}, 0x0C2D},
      {"keypad minus", {0x4A, 0xCA}, 0x4A2D},
      {"equals", {0x0D, 0x8D}, 0x0D3D},
      {"Shift-equals", {0x36, 0x0D, 0x8D, 0xB6}, 0x0D2B},
      {"keypad plus", {0x4E, 0xCE}, 0x4E2B},
      {"Caps Lock then m", {0x3A, 0xBA, 0x32, 0xB2}, 0x324D},
      {"Caps Lock held and repeating", {0x3A, 0x3A, 0x3A, 0xBA, 0x32, 0xB2}, 0x324D},
      {"Caps Lock held with one repeat", {0x3A, 0x3A, 0xBA, 0x32, 0xB2}, 0x324D},
      {"Num Lock then keypad 8", {0x45, 0xC5, 0x48, 0xC8}, 0x4838},
      {"Num Lock held with one repeat", {0x45, 0x45, 0xC5, 0x48, 0xC8}, 0x4838},
      {"Pause then keypad 8", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x48, 0xC8}, 0x4800},
      {"Shift-minus", {0x2A, 0x0C, 0x8C, 0xAA}, 0x0C5F},
      // The fake shifts E0 2A and E0 36 that keyboards send around grey keys are no
      // Shift, and their breaks release no real one.
      {"fake left shift then a", {0xE0, 0x2A, 0x1E, 0x9E, 0xE0, 0xAA}, 0x1E61},
      {"fake right shift then a", {0xE0, 0x36, 0x1E, 0x9E, 0xE0, 0xB6}, 0x1E61},
      {"Shift held through a fake shift's break", {0x2A, 0xE0, 0xAA, 0x1E, 0x9E, 0xAA}, 0x1E41},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(KeysFrom(c.bytes), std::vector<std::uint16_t>{c.key_code}) << c.name;
  }
}

TEST(KeyboardBios, ReleasesAndShiftKeysStoreNothing) {
  EXPECT_TRUE(KeysFrom({0x2A, 0xAA, 0x1D, 0x9D, 0x38, 0xB8, 0xC8, 0xE0, 0xC8}).empty());
  // F11 gives no code to the plain "wait for a key" call.
  EXPECT_TRUE(KeysFrom({0x57, 0xD7}).empty());
}

// Function 00h has no code for what only the enhanced keyboard's own call reports:
// Alt with grey Enter or grey slash (an Alt-Enter is no Enter), Ctrl with grey
// slash, Alt with a grey cursor key.
TEST(KeyboardBios, EnhancedOnlyCombinationsStoreNothing) {
  const std::vector<std::uint8_t> cases[] = {
      {0x38, 0xE0, 0x1C, 0xE0, 0x9C, 0xB8},  // Alt, grey Enter
      {0xE0, 0x38, 0xE0, 0x1C, 0xE0, 0x9C},  // right Alt, grey Enter
      {0x38, 0xE0, 0x35, 0xE0, 0xB5, 0xB8},  // Alt, grey slash
      {0x1D, 0xE0, 0x35, 0xE0, 0xB5, 0x9D},  // Ctrl, grey slash
      {0x38, 0x1C, 0x9C, 0xB8},              // Alt, Enter
      {0x38, 0xE0, 0x48, 0xE0, 0xC8, 0xB8},  // Alt, grey Up
  };
  for (const auto& bytes : cases) {
    EXPECT_TRUE(KeysFrom(bytes).empty()) << ::testing::PrintToString(bytes);
  }
  // Ctrl with grey Enter is Ctrl-Enter, as with the main one.
  EXPECT_EQ(KeysFrom({0x1D, 0xE0, 0x1C, 0xE0, 0x9C, 0x9D}), std::vector<std::uint16_t>{0x1C0A});
}

TEST(KeyboardBios, ShiftStateFollowsReleases) {
  // Alt released before x: a plain x, not Alt-X.
  EXPECT_EQ(KeysFrom({0x38, 0xB8, 0x2D, 0xAD}), std::vector<std::uint16_t>{0x2D78});
  // One shift key released while the other is held keeps the shift.
  EXPECT_EQ(KeysFrom({0x2A, 0x36, 0xAA, 0x32}), std::vector<std::uint16_t>{0x324D});
}

TEST(KeyboardBios, BufferHoldsFifteenKeysAndDropsTheRest) {
  KeyboardBios bios;
  for (int i = 0; i < 20; ++i) {
    bios.OnKeyboardByte(static_cast<std::uint8_t>(0x02 + i % 9));  // digits 1 to 9
  }
  std::vector<std::uint16_t> keys;
  while (auto key = bios.TakeKey()) keys.push_back(*key);
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.front(), 0x0231);                  // the first key is kept
  EXPECT_EQ(keys.back(), 0x0231 + 0x0100 * 5 + 5);  // the 15th is '6' (7th of the second round)
  // Once there is room again, new keys are stored.
  bios.OnKeyboardByte(0x1C);
  EXPECT_EQ(bios.TakeKey(), std::optional<std::uint16_t>{0x1C0D});
}

}  // namespace
}  // namespace kvt8::platform
