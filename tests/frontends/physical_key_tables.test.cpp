// The page's KeyboardEvent.code table and the window's SDL scancode table name the
// same keys by their place on the keyboard, so for every key of the keyboard both
// must send the same scan code bytes: a slip in either table shows here.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/web/model/dom_key_codes.h"
#include "frontends/window/scancode_map.h"

namespace kvt8 {
namespace {

template <typename Bytes>
std::vector<int> AsInts(const Bytes& bytes) {
  return std::vector<int>(bytes.bytes.begin(), bytes.bytes.begin() + bytes.length);
}

struct SameKey {
  const char* code;  // KeyboardEvent.code
  SDL_Scancode scancode;
};

// Every key of a 102-key PC keyboard, by both names.
constexpr SameKey kSameKeys[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit2", SDL_SCANCODE_2},
    {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4},
    {"Digit5", SDL_SCANCODE_5},
    {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7},
    {"Digit8", SDL_SCANCODE_8},
    {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyW", SDL_SCANCODE_W},
    {"KeyE", SDL_SCANCODE_E},
    {"KeyR", SDL_SCANCODE_R},
    {"KeyT", SDL_SCANCODE_T},
    {"KeyY", SDL_SCANCODE_Y},
    {"KeyU", SDL_SCANCODE_U},
    {"KeyI", SDL_SCANCODE_I},
    {"KeyO", SDL_SCANCODE_O},
    {"KeyP", SDL_SCANCODE_P},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"KeyA", SDL_SCANCODE_A},
    {"KeyS", SDL_SCANCODE_S},
    {"KeyD", SDL_SCANCODE_D},
    {"KeyF", SDL_SCANCODE_F},
    {"KeyG", SDL_SCANCODE_G},
    {"KeyH", SDL_SCANCODE_H},
    {"KeyJ", SDL_SCANCODE_J},
    {"KeyK", SDL_SCANCODE_K},
    {"KeyL", SDL_SCANCODE_L},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"KeyZ", SDL_SCANCODE_Z},
    {"KeyX", SDL_SCANCODE_X},
    {"KeyC", SDL_SCANCODE_C},
    {"KeyV", SDL_SCANCODE_V},
    {"KeyB", SDL_SCANCODE_B},
    {"KeyN", SDL_SCANCODE_N},
    {"KeyM", SDL_SCANCODE_M},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"Space", SDL_SCANCODE_SPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"AltRight", SDL_SCANCODE_RALT},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
    {"Home", SDL_SCANCODE_HOME},
    {"End", SDL_SCANCODE_END},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
};

TEST(PhysicalKeyTables, ThePageAndTheWindowSendTheSameBytesForEveryKey) {
  for (const SameKey& key : kSameKeys) {
    const std::vector<int> make = AsInts(window::MakeBytes(key.scancode));
    EXPECT_FALSE(make.empty()) << key.code;
    EXPECT_EQ(AsInts(web::MakeBytesForCode(key.code)), make) << key.code;
    EXPECT_EQ(AsInts(web::BreakBytesForCode(key.code)), AsInts(window::BreakBytes(key.scancode)))
        << key.code;
  }
}

// The pairs above are every key either table knows: each SDL scancode that sends
// anything is in them, but for two names the page has no twin of (the ISO key
// beside Enter is "Backslash" in a browser too, and a browser reports Alt with
// Print Screen as "PrintScreen"), and no other KeyboardEvent.code sends anything.
TEST(PhysicalKeyTables, NoKeyIsLeftOutOfThePairs) {
  std::set<SDL_Scancode> paired;
  std::set<std::string_view> paired_codes;
  for (const SameKey& key : kSameKeys) {
    paired.insert(key.scancode);
    paired_codes.insert(key.code);
  }
  for (int k = 0; k < SDL_NUM_SCANCODES; ++k) {
    const auto scancode = static_cast<SDL_Scancode>(k);
    if (scancode == SDL_SCANCODE_NONUSHASH || scancode == SDL_SCANCODE_SYSREQ) continue;
    if (window::MakeBytes(scancode).length != 0) {
      EXPECT_TRUE(paired.count(scancode)) << SDL_GetScancodeName(scancode);
    }
  }
  // The other KeyboardEvent.code values of the UI Events key code tables, and
  // strings no browser sends.
  std::vector<std::string> other_codes{""};
  std::istringstream words(
      "IntlRo IntlYen ContextMenu MetaLeft MetaRight OSLeft OSRight Convert KanaMode Lang1 "
      "Lang2 Lang3 Lang4 Lang5 NonConvert Help NumpadBackspace NumpadClear NumpadClearEntry "
      "NumpadComma NumpadEqual NumpadHash NumpadMemoryAdd NumpadMemoryClear "
      "NumpadMemoryRecall NumpadMemoryStore NumpadMemorySubtract NumpadParenLeft "
      "NumpadParenRight NumpadStar F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24 Fn "
      "FnLock BrowserBack BrowserFavorites BrowserForward BrowserHome BrowserRefresh "
      "BrowserSearch BrowserStop Eject LaunchApp1 LaunchApp2 LaunchMail MediaPlayPause "
      "MediaSelect MediaStop MediaTrackNext MediaTrackPrevious Power Sleep AudioVolumeDown "
      "AudioVolumeMute AudioVolumeUp WakeUp Hyper Super Turbo Abort Resume Suspend Again "
      "Copy Cut Find Open Paste Props Select Undo Hiragana Katakana Unidentified keya KEYA "
      "Key Digit Numpad");
  for (std::string word; words >> word;) other_codes.push_back(word);
  for (const std::string& code : other_codes) {
    EXPECT_FALSE(paired_codes.count(code)) << code;
    EXPECT_TRUE(web::MakeBytesForCode(code).Empty()) << code;
    EXPECT_TRUE(web::BreakBytesForCode(code).Empty()) << code;
  }
}

}  // namespace
}  // namespace kvt8
