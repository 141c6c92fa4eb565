/*
 * Checks the table from SDL scancodes to the bytes a PC keyboard sends, first as bytes and then by
 * what the emulated BIOS makes of them. The first tests compare MakeBytes and BreakBytes with a
 * full list of keys and look through all SDL scancodes for strays and shared codes. The others
 * feed the bytes to a KeyboardBios and read back key words, whose high byte is the scan code and
 * low byte the character. Keys named by their label go through CodesForKey, which picks the US key
 * with that label instead of the one in the same position.
 */
#include "frontends/window/scancode_map.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/keyboard_bios.h"

namespace kvt8::window {
namespace {

// Writes the bytes as two-digit hex with single spaces between, the form used in the key list, so
// E0 and 50 become "E0 50". A key that sends nothing gives an empty string.
std::string Hex(const ScanBytes& b) {
  std::string out;
  for (int i = 0; i < b.length; ++i) {
    // Room for two digits and the terminating zero.
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", b.bytes[static_cast<std::size_t>(i)]);
    if (i != 0) out += " ";
    out += byte;
  }
  return out;
}

// What one key sends when pressed and when let go, spelled as Hex writes it. The break is mostly
// the make with the top bit set and any E0 prefix kept, as 1E and 9E for A. Print Screen sends two
// prefixed codes and lets them go in reverse order; Pause sends its whole sequence on the press,
// so its release is empty.
struct KeyRow {
  SDL_Scancode key;
  const char* make;
  const char* release;
};

// Every key of a 102-key PC keyboard, with what the keyboard sends for it.
constexpr KeyRow kPcKeys[] = {
    {SDL_SCANCODE_ESCAPE, "01", "81"},
    {SDL_SCANCODE_1, "02", "82"},
    {SDL_SCANCODE_2, "03", "83"},
    {SDL_SCANCODE_3, "04", "84"},
    {SDL_SCANCODE_4, "05", "85"},
    {SDL_SCANCODE_5, "06", "86"},
    {SDL_SCANCODE_6, "07", "87"},
    {SDL_SCANCODE_7, "08", "88"},
    {SDL_SCANCODE_8, "09", "89"},
    {SDL_SCANCODE_9, "0A", "8A"},
    {SDL_SCANCODE_0, "0B", "8B"},
    {SDL_SCANCODE_MINUS, "0C", "8C"},
    {SDL_SCANCODE_EQUALS, "0D", "8D"},
    {SDL_SCANCODE_BACKSPACE, "0E", "8E"},
    {SDL_SCANCODE_TAB, "0F", "8F"},
    {SDL_SCANCODE_Q, "10", "90"},
    {SDL_SCANCODE_W, "11", "91"},
    {SDL_SCANCODE_E, "12", "92"},
    {SDL_SCANCODE_R, "13", "93"},
    {SDL_SCANCODE_T, "14", "94"},
    {SDL_SCANCODE_Y, "15", "95"},
    {SDL_SCANCODE_U, "16", "96"},
    {SDL_SCANCODE_I, "17", "97"},
    {SDL_SCANCODE_O, "18", "98"},
    {SDL_SCANCODE_P, "19", "99"},
    {SDL_SCANCODE_LEFTBRACKET, "1A", "9A"},
    {SDL_SCANCODE_RIGHTBRACKET, "1B", "9B"},
    {SDL_SCANCODE_RETURN, "1C", "9C"},
    {SDL_SCANCODE_LCTRL, "1D", "9D"},
    {SDL_SCANCODE_A, "1E", "9E"},
    {SDL_SCANCODE_S, "1F", "9F"},
    {SDL_SCANCODE_D, "20", "A0"},
    {SDL_SCANCODE_F, "21", "A1"},
    {SDL_SCANCODE_G, "22", "A2"},
    {SDL_SCANCODE_H, "23", "A3"},
    {SDL_SCANCODE_J, "24", "A4"},
    {SDL_SCANCODE_K, "25", "A5"},
    {SDL_SCANCODE_L, "26", "A6"},
    {SDL_SCANCODE_SEMICOLON, "27", "A7"},
    {SDL_SCANCODE_APOSTROPHE, "28", "A8"},
    {SDL_SCANCODE_GRAVE, "29", "A9"},
    {SDL_SCANCODE_LSHIFT, "2A", "AA"},
    {SDL_SCANCODE_BACKSLASH, "2B", "AB"},
    {SDL_SCANCODE_NONUSHASH, "2B", "AB"},
    {SDL_SCANCODE_Z, "2C", "AC"},
    {SDL_SCANCODE_X, "2D", "AD"},
    {SDL_SCANCODE_C, "2E", "AE"},
    {SDL_SCANCODE_V, "2F", "AF"},
    {SDL_SCANCODE_B, "30", "B0"},
    {SDL_SCANCODE_N, "31", "B1"},
    {SDL_SCANCODE_M, "32", "B2"},
    {SDL_SCANCODE_COMMA, "33", "B3"},
    {SDL_SCANCODE_PERIOD, "34", "B4"},
    {SDL_SCANCODE_SLASH, "35", "B5"},
    {SDL_SCANCODE_RSHIFT, "36", "B6"},
    {SDL_SCANCODE_KP_MULTIPLY, "37", "B7"},
    {SDL_SCANCODE_LALT, "38", "B8"},
    {SDL_SCANCODE_SPACE, "39", "B9"},
    {SDL_SCANCODE_CAPSLOCK, "3A", "BA"},
    {SDL_SCANCODE_F1, "3B", "BB"},
    {SDL_SCANCODE_F2, "3C", "BC"},
    {SDL_SCANCODE_F3, "3D", "BD"},
    {SDL_SCANCODE_F4, "3E", "BE"},
    {SDL_SCANCODE_F5, "3F", "BF"},
    {SDL_SCANCODE_F6, "40", "C0"},
    {SDL_SCANCODE_F7, "41", "C1"},
    {SDL_SCANCODE_F8, "42", "C2"},
    {SDL_SCANCODE_F9, "43", "C3"},
    {SDL_SCANCODE_F10, "44", "C4"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "45", "C5"},
    {SDL_SCANCODE_SCROLLLOCK, "46", "C6"},
    {SDL_SCANCODE_KP_7, "47", "C7"},
    {SDL_SCANCODE_KP_8, "48", "C8"},
    {SDL_SCANCODE_KP_9, "49", "C9"},
    {SDL_SCANCODE_KP_MINUS, "4A", "CA"},
    {SDL_SCANCODE_KP_4, "4B", "CB"},
    {SDL_SCANCODE_KP_5, "4C", "CC"},
    {SDL_SCANCODE_KP_6, "4D", "CD"},
    {SDL_SCANCODE_KP_PLUS, "4E", "CE"},
    {SDL_SCANCODE_KP_1, "4F", "CF"},
    {SDL_SCANCODE_KP_2, "50", "D0"},
    {SDL_SCANCODE_KP_3, "51", "D1"},
    {SDL_SCANCODE_KP_0, "52", "D2"},
    {SDL_SCANCODE_KP_PERIOD, "53", "D3"},
    {SDL_SCANCODE_SYSREQ, "54", "D4"},
    {SDL_SCANCODE_NONUSBACKSLASH, "56", "D6"},
    {SDL_SCANCODE_F11, "57", "D7"},
    {SDL_SCANCODE_F12, "58", "D8"},
    {SDL_SCANCODE_KP_ENTER, "E0 1C", "E0 9C"},
    {SDL_SCANCODE_RCTRL, "E0 1D", "E0 9D"},
    {SDL_SCANCODE_KP_DIVIDE, "E0 35", "E0 B5"},
    {SDL_SCANCODE_RALT, "E0 38", "E0 B8"},
    {SDL_SCANCODE_HOME, "E0 47", "E0 C7"},
    {SDL_SCANCODE_UP, "E0 48", "E0 C8"},
    {SDL_SCANCODE_PAGEUP, "E0 49", "E0 C9"},
    {SDL_SCANCODE_LEFT, "E0 4B", "E0 CB"},
    {SDL_SCANCODE_RIGHT, "E0 4D", "E0 CD"},
    {SDL_SCANCODE_END, "E0 4F", "E0 CF"},
    {SDL_SCANCODE_DOWN, "E0 50", "E0 D0"},
    {SDL_SCANCODE_PAGEDOWN, "E0 51", "E0 D1"},
    {SDL_SCANCODE_INSERT, "E0 52", "E0 D2"},
    {SDL_SCANCODE_DELETE, "E0 53", "E0 D3"},
    {SDL_SCANCODE_PRINTSCREEN, "E0 2A E0 37", "E0 B7 E0 AA"},
    {SDL_SCANCODE_PAUSE, "E1 1D 45 E1 9D C5", ""},
};

TEST(ScancodeMap, EveryPcKeySendsItsMakeAndBreak) {
  for (const KeyRow& row : kPcKeys) {
    // Hex returns a std::string, so this compares the text and not pointers.
    EXPECT_EQ(Hex(MakeBytes(row.key)), row.make) << SDL_GetScancodeName(row.key);
    EXPECT_EQ(Hex(BreakBytes(row.key)), row.release) << SDL_GetScancodeName(row.key);
  }
}

// Only the keys of the table send anything, and no two keys share a code, apart
// from the two names of the key beside Enter.
TEST(ScancodeMap, OtherKeysSendNothingAndNoCodeIsShared) {
  // The first key found for each make sequence.
  std::map<std::string, SDL_Scancode> owner;
  int keys_with_bytes = 0;
  for (int k = 0; k < SDL_NUM_SCANCODES; ++k) {
    const auto key = static_cast<SDL_Scancode>(k);
    const ScanBytes make = MakeBytes(key);
    if (make.length == 0) {
      // A key without a make must have no break either, or the program would get a release for a
      // key it never saw pressed.
      EXPECT_EQ(BreakBytes(key).length, 0) << SDL_GetScancodeName(key);
      continue;
    }
    ++keys_with_bytes;
    // emplace keeps the entry already there. Scancodes are walked upwards and SDL numbers
    // BACKSLASH just below NONUSHASH, so the owner is BACKSLASH and the newcomer NONUSHASH; any
    // other pair fails.
    const auto [it, fresh] = owner.emplace(Hex(make), key);
    if (!fresh) {
      EXPECT_EQ(it->second, SDL_SCANCODE_BACKSLASH) << SDL_GetScancodeName(key);
      EXPECT_EQ(key, SDL_SCANCODE_NONUSHASH) << SDL_GetScancodeName(key);
    }
  }
  // The test above shows that every listed key has a make, so equal counts leave no room for a key
  // outside the list.
  EXPECT_EQ(keys_with_bytes, static_cast<int>(std::size(kPcKeys)));
  // The count alone would not say which key is the extra one; these checks name it.
  for (SDL_Scancode key :
       {SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_APPLICATION, SDL_SCANCODE_MENU,
        SDL_SCANCODE_F13, SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_MUTE, SDL_SCANCODE_UNKNOWN}) {
    EXPECT_EQ(MakeBytes(key).length, 0) << SDL_GetScancodeName(key);
  }
}

// The bytes go through the PC's own keyboard handler as a keyboard's would.
class ThroughTheBios : public ::testing::Test {
 protected:
  // Hands the bytes over singly, as a keyboard does, so the BIOS has to remember an E0 or E1
  // prefix from one call to the next. An empty sequence, such as the break of Pause, sends
  // nothing.
  void Send(const ScanBytes& b) {
    for (int i = 0; i < b.length; ++i) bios_.OnKeyboardByte(b.bytes[static_cast<std::size_t>(i)]);
  }
  void Press(SDL_Scancode key) { Send(MakeBytes(key)); }
  void Release(SDL_Scancode key) { Send(BreakBytes(key)); }
  void Tap(SDL_Scancode key) {
    Press(key);
    Release(key);
  }
  // Takes the oldest waiting key word, or nothing if no key waits.
  std::optional<std::uint16_t> Take() { return bios_.TakeKey(); }

  // googletest builds the fixture anew for each test, so held modifiers and waiting keys do not
  // carry over between tests, though they do between the cases of one test.
  platform::KeyboardBios bios_;
};

// Each modifier is let go before the next is pressed, so each result depends on one side's key
// alone. All the taps come before the first Take, so the words must also wait in order.
TEST_F(ThroughTheBios, ModifiersOfEitherSideActAndLetGo) {
  Press(SDL_SCANCODE_RSHIFT);
  Tap(SDL_SCANCODE_1);
  Release(SDL_SCANCODE_RSHIFT);
  Tap(SDL_SCANCODE_1);
  Press(SDL_SCANCODE_RALT);
  Tap(SDL_SCANCODE_X);
  Release(SDL_SCANCODE_RALT);
  Press(SDL_SCANCODE_LALT);
  Tap(SDL_SCANCODE_Q);
  Release(SDL_SCANCODE_LALT);
  // Scan code 02 is the 1 key and 21 is "!". The second tap gives 31 instead, which shows that the
  // right Shift was let go. With Alt the character byte is zero.
  EXPECT_EQ(Take(), 0x0221);  // Shift-1: "!"
  EXPECT_EQ(Take(), 0x0231);  // "1"
  EXPECT_EQ(Take(), 0x2D00);  // Alt-X
  EXPECT_EQ(Take(), 0x1000);  // Alt-Q
  // The modifiers themselves put no key word in the buffer.
  EXPECT_FALSE(Take().has_value());
  EXPECT_FALSE(bios_.Shifts().shift || bios_.Shifts().ctrl || bios_.Shifts().alt);
}

TEST_F(ThroughTheBios, PrintScreenAndPauseLeaveNoShiftHeldAndNoKey) {
  Tap(SDL_SCANCODE_PRINTSCREEN);
  Tap(SDL_SCANCODE_PAUSE);
  // Print Screen's bytes contain 2A, and those of Pause contain 1D and 45. Without their prefixes
  // these are left Shift, Ctrl and Num Lock, so a BIOS that missed a prefix would show it here.
  EXPECT_FALSE(bios_.Shifts().shift || bios_.Shifts().ctrl || bios_.Shifts().num_lock);
  Tap(SDL_SCANCODE_A);
  EXPECT_EQ(Take(), 0x1E61);  // a plain "a" after them
}

TEST_F(ThroughTheBios, GreyAndKeypadKeysReachTheirCodes) {
  Tap(SDL_SCANCODE_DOWN);
  Tap(SDL_SCANCODE_KP_MINUS);
  Tap(SDL_SCANCODE_KP_PLUS);
  Tap(SDL_SCANCODE_MINUS);
  Tap(SDL_SCANCODE_EQUALS);
  Tap(SDL_SCANCODE_KP_ENTER);
  // The words come out in the order of the taps. Both minus keys give the character 2D and only
  // the scan code, 4A or 0C, tells them apart.
  EXPECT_EQ(Take(), 0x5000);  // Down
  EXPECT_EQ(Take(), 0x4A2D);  // keypad minus
  EXPECT_EQ(Take(), 0x4E2B);  // keypad plus
  EXPECT_EQ(Take(), 0x0C2D);  // minus
  EXPECT_EQ(Take(), 0x0D3D);  // equals
  EXPECT_EQ(Take(), 0x1C0D);  // Enter (function 00h reports the keypad's as the main one)
}

// Keys of other layouts by the labels on them, as the BIOS then reads them: the
// reader's key codes where the label is M, Q, X, minus, equals or plus, as on a US
// keyboard, and nothing where a label the US keyboard lacks sits on its minus.
TEST_F(ThroughTheBios, KeysByTheirLabelsGiveTheUsKeyCodes) {
  // `key` is the position pressed and `label` the character the user's layout puts there.
  // `alt_around` wraps the make in an Alt press and release, for an Alt that is known only as a
  // modifier state. No `key_code` means that the BIOS must report nothing.
  struct Case {
    const char* what;
    SDL_Scancode key;
    char32_t label;
    bool shift;
    bool alt_around;
    std::optional<std::uint16_t> key_code;
  };
  // The AZERTY M sits where the US has its semicolon (27), but its label picks the US M, scan code
  // 32, with the character 6D. Plus without Shift becomes the keypad's (4E), since the US main
  // block has plus only with Shift. The keypad's minus keeps its own code 4A although its label
  // matches the main one.
  const Case cases[] = {
      {"AZERTY M", SDL_SCANCODE_SEMICOLON, U'm', false, false, 0x326D},
      {"AZERTY comma, where US has M", SDL_SCANCODE_M, U',', false, false, 0x332C},
      {"AZERTY Q with Alt as a modifier state alone", SDL_SCANCODE_A, U'q', false, true, 0x1000},
      {"AZERTY A with Alt as a modifier state alone", SDL_SCANCODE_Q, U'a', false, true, 0x1E00},
      {"X with Alt as a modifier state alone", SDL_SCANCODE_X, U'x', false, true, 0x2D00},
      {"AZERTY minus, on the 6 key", SDL_SCANCODE_6, U'-', false, false, 0x0C2D},
      {"German minus", SDL_SCANCODE_SLASH, U'-', false, false, 0x0C2D},
      {"German plus", SDL_SCANCODE_RIGHTBRACKET, U'+', false, false, 0x4E2B},
      {"German sharp s", SDL_SCANCODE_MINUS, U'\u00DF', false, false, std::nullopt},
      {"the keypad's minus", SDL_SCANCODE_KP_MINUS, U'-', false, false, 0x4A2D},
  };
  for (const Case& c : cases) {
    kit::KeyScanBytes codes = CodesForKey(c.key, c.label, c.shift);
    // Only the make is wrapped, so Alt must be down and up again before the break is sent; the
    // check on Shifts() below holds it to that.
    if (c.alt_around) codes.make = WithAltAround(codes.make);
    Send(codes.make);
    Send(codes.brk);
    // Each case takes one word at most, so a surplus one would turn up as the next case's result.
    EXPECT_EQ(Take(), c.key_code) << c.what;
    EXPECT_FALSE(bios_.Shifts().alt) << c.what;
  }
}

// Shift with the key labelled equals, or with the German plus (a star), is Shift with
// the US equals: a plus sign, which the reader ignores, not its equals.
TEST_F(ThroughTheBios, ShiftWithEqualsOrPlusIsThePlusSign) {
  for (const auto& [key, label] :
       {std::pair{SDL_SCANCODE_EQUALS, U'='}, std::pair{SDL_SCANCODE_RIGHTBRACKET, U'+'}}) {
    // Shift reaches the BIOS as a key of its own, and CodesForKey is told of it as well. It must
    // be let go before the next round.
    Press(SDL_SCANCODE_LSHIFT);
    const kit::KeyScanBytes codes = CodesForKey(key, label, true);
    Send(codes.make);
    Send(codes.brk);
    Release(SDL_SCANCODE_LSHIFT);
    // Scan code 0D with the character 2B: the US equals key under Shift. Without Shift the same
    // key reads 0D3D, and the German plus would go to the keypad's 4E2B.
    EXPECT_EQ(Take(), 0x0D2B) << SDL_GetScancodeName(key);
  }
}

}  // namespace
}  // namespace kvt8::window
