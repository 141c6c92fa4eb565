// The page's physical keys as the bytes of scan code set 1.
#include "frontends/web/model/dom_key_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvt8::web {
namespace {

std::vector<int> AsInts(const ScanBytes& bytes) {
  std::vector<int> ints;
  for (std::size_t i = 0; i < bytes.length; ++i) ints.push_back(bytes.bytes[i]);
  return ints;
}

struct KeyCase {
  const char* code;
  std::vector<int> make;
  std::vector<int> release;
};

class KeyBytes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyBytes, PressAndReleaseSendWhatAPcKeyboardSends) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(AsInts(MakeBytesForCode(c.code)), c.make) << c.code;
  EXPECT_EQ(AsInts(BreakBytesForCode(c.code)), c.release) << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyBytes,
    ::testing::Values(
        // Main keys: one byte, the break with bit 7.
        KeyCase{"Escape", {0x01}, {0x81}}, KeyCase{"Enter", {0x1C}, {0x9C}},
        KeyCase{"Minus", {0x0C}, {0x8C}}, KeyCase{"Equal", {0x0D}, {0x8D}},
        KeyCase{"KeyM", {0x32}, {0xB2}}, KeyCase{"KeyX", {0x2D}, {0xAD}},
        KeyCase{"KeyQ", {0x10}, {0x90}}, KeyCase{"F12", {0x58}, {0xD8}},
        // Shift, Ctrl and Alt are keys of their own; the right ones are grey.
        KeyCase{"ShiftLeft", {0x2A}, {0xAA}}, KeyCase{"ShiftRight", {0x36}, {0xB6}},
        KeyCase{"ControlLeft", {0x1D}, {0x9D}}, KeyCase{"ControlRight", {0xE0, 0x1D}, {0xE0, 0x9D}},
        KeyCase{"AltLeft", {0x38}, {0xB8}}, KeyCase{"AltRight", {0xE0, 0x38}, {0xE0, 0xB8}},
        // The grey cursor block comes with E0h ...
        KeyCase{"ArrowDown", {0xE0, 0x50}, {0xE0, 0xD0}},
        KeyCase{"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
        KeyCase{"ArrowLeft", {0xE0, 0x4B}, {0xE0, 0xCB}},
        KeyCase{"PageDown", {0xE0, 0x51}, {0xE0, 0xD1}},
        KeyCase{"Home", {0xE0, 0x47}, {0xE0, 0xC7}}, KeyCase{"End", {0xE0, 0x4F}, {0xE0, 0xCF}},
        KeyCase{"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
        KeyCase{"NumpadDivide", {0xE0, 0x35}, {0xE0, 0xB5}},
        // ... and the keypad's own keys, with the same codes, without it.
        KeyCase{"Numpad2", {0x50}, {0xD0}}, KeyCase{"Numpad8", {0x48}, {0xC8}},
        KeyCase{"Numpad1", {0x4F}, {0xCF}}, KeyCase{"NumpadAdd", {0x4E}, {0xCE}},
        KeyCase{"NumpadSubtract", {0x4A}, {0xCA}},
        // The two keys that send sequences, and keys no PC keyboard has.
        KeyCase{"PrintScreen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        KeyCase{"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}}, KeyCase{"MetaLeft", {}, {}},
        KeyCase{"ContextMenu", {}, {}}, KeyCase{"AudioVolumeUp", {}, {}}, KeyCase{"", {}, {}}));

// Keys by their labels, as the browser reports them under other layouts: `code` the
// key's place, `key` its character.
TEST(DomKeyLabels, AKeyActsAsTheUsKeyOfItsCharacter) {
  struct Case {
    const char* what;
    const char* code;
    char32_t key;
    bool shift;
    const char* acts_as;
  };
  const Case cases[] = {
      {"AZERTY M", "Semicolon", U'm', false, "KeyM"},
      {"AZERTY comma, where US has M", "KeyM", U',', false, "Comma"},
      {"AZERTY A, where US has Q", "KeyQ", U'a', false, "KeyA"},
      {"AZERTY Q", "KeyA", U'q', false, "KeyQ"},
      {"AZERTY minus, on the 6 key", "Digit6", U'-', false, "Minus"},
      {"German minus", "Slash", U'-', false, "Minus"},
      {"German plus", "BracketRight", U'+', false, "NumpadAdd"},
      {"US Shift with equals", "Equal", U'+', true, "Equal"},
      {"German sharp s, where US has minus", "Minus", U'\u00DF', false, ""},
      {"a dead key where US has equals", "Equal", 0, false, ""},
      {"a capital M", "KeyM", U'M', true, "KeyM"},
      {"the keypad's minus", "NumpadSubtract", U'-', false, "NumpadSubtract"},
      {"grey Enter", "NumpadEnter", 0, false, "NumpadEnter"},
      {"a key no PC has", "MetaLeft", 0, false, "MetaLeft"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActsAsCode(c.code, c.key, c.shift), c.acts_as) << c.what;
  }
}

}  // namespace
}  // namespace kvt8::web
