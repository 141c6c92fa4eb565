/*
 * Turns SDL scancodes into set-1 byte sequences, from a table of rows that is spread at compile
 * time into an array indexed by scancode. MakeBytes and BreakBytes answer for Print Screen and
 * Pause themselves, as those do not fit the shape of one code with an optional prefix; other keys
 * go through PcKeyOf and Bytes. CodesForKey takes a key's place from the same table, then lets its
 * label choose the code. The table is constant, so calls share no changing state and need no
 * order.
 */
#include "frontends/window/scancode_map.h"

#include <array>
#include <initializer_list>
#include <span>

#include "frontends/kit/key_labels.h"
#include "platform/pc_keys.h"

namespace kvt8::window {
namespace {

namespace scan = platform::scan;

// A key's set-1 code, and whether the keyboard sends E0h before it.
struct PcKey {
  std::uint8_t code = 0;  // 0: no such key on a PC keyboard
  // True puts E0h before the make and before the break alike.
  bool grey = false;
};

struct KeyRow {
  SDL_Scancode key;
  PcKey pc;
};

// A scancode without a row sends nothing, except Print Screen and Pause, which never get their
// bytes from here. Two scancodes may share a code, as the two backslash keys do; the program
// cannot tell them apart.
constexpr KeyRow kPcKeys[] = {
    // The main block, row by row.
    {SDL_SCANCODE_ESCAPE, {scan::kEsc}},
    {SDL_SCANCODE_1, {scan::kDigit1}},
    {SDL_SCANCODE_2, {scan::kDigit2}},
    {SDL_SCANCODE_3, {scan::kDigit3}},
    {SDL_SCANCODE_4, {scan::kDigit4}},
    {SDL_SCANCODE_5, {scan::kDigit5}},
    {SDL_SCANCODE_6, {scan::kDigit6}},
    {SDL_SCANCODE_7, {scan::kDigit7}},
    {SDL_SCANCODE_8, {scan::kDigit8}},
    {SDL_SCANCODE_9, {scan::kDigit9}},
    {SDL_SCANCODE_0, {scan::kDigit0}},
    {SDL_SCANCODE_MINUS, {scan::kMinus}},
    {SDL_SCANCODE_EQUALS, {scan::kEquals}},
    {SDL_SCANCODE_BACKSPACE, {scan::kBackspace}},
    {SDL_SCANCODE_TAB, {scan::kTab}},
    {SDL_SCANCODE_Q, {scan::kQ}},
    {SDL_SCANCODE_W, {scan::kW}},
    {SDL_SCANCODE_E, {scan::kE}},
    {SDL_SCANCODE_R, {scan::kR}},
    {SDL_SCANCODE_T, {scan::kT}},
    {SDL_SCANCODE_Y, {scan::kY}},
    {SDL_SCANCODE_U, {scan::kU}},
    {SDL_SCANCODE_I, {scan::kI}},
    {SDL_SCANCODE_O, {scan::kO}},
    {SDL_SCANCODE_P, {scan::kP}},
    {SDL_SCANCODE_LEFTBRACKET, {scan::kLeftBracket}},
    {SDL_SCANCODE_RIGHTBRACKET, {scan::kRightBracket}},
    {SDL_SCANCODE_RETURN, {scan::kEnter}},
    {SDL_SCANCODE_LCTRL, {scan::kCtrl}},
    {SDL_SCANCODE_A, {scan::kA}},
    {SDL_SCANCODE_S, {scan::kS}},
    {SDL_SCANCODE_D, {scan::kD}},
    {SDL_SCANCODE_F, {scan::kF}},
    {SDL_SCANCODE_G, {scan::kG}},
    {SDL_SCANCODE_H, {scan::kH}},
    {SDL_SCANCODE_J, {scan::kJ}},
    {SDL_SCANCODE_K, {scan::kK}},
    {SDL_SCANCODE_L, {scan::kL}},
    {SDL_SCANCODE_SEMICOLON, {scan::kSemicolon}},
    {SDL_SCANCODE_APOSTROPHE, {scan::kApostrophe}},
    {SDL_SCANCODE_GRAVE, {scan::kGrave}},
    {SDL_SCANCODE_LSHIFT, {scan::kLeftShift}},
    // The key beside Enter: backslash on a US keyboard, hash on many others.
    {SDL_SCANCODE_BACKSLASH, {scan::kBackslash}},
    {SDL_SCANCODE_NONUSHASH, {scan::kBackslash}},
    {SDL_SCANCODE_Z, {scan::kZ}},
    {SDL_SCANCODE_X, {scan::kX}},
    {SDL_SCANCODE_C, {scan::kC}},
    {SDL_SCANCODE_V, {scan::kV}},
    {SDL_SCANCODE_B, {scan::kB}},
    {SDL_SCANCODE_N, {scan::kN}},
    {SDL_SCANCODE_M, {scan::kM}},
    {SDL_SCANCODE_COMMA, {scan::kComma}},
    {SDL_SCANCODE_PERIOD, {scan::kPeriod}},
    {SDL_SCANCODE_SLASH, {scan::kSlash}},
    {SDL_SCANCODE_RSHIFT, {scan::kRightShift}},
    {SDL_SCANCODE_LALT, {scan::kAlt}},
    {SDL_SCANCODE_SPACE, {scan::kSpace}},
    {SDL_SCANCODE_CAPSLOCK, {scan::kCapsLock}},
    {SDL_SCANCODE_F1, {scan::kF1}},
    {SDL_SCANCODE_F2, {scan::kF2}},
    {SDL_SCANCODE_F3, {scan::kF3}},
    {SDL_SCANCODE_F4, {scan::kF4}},
    {SDL_SCANCODE_F5, {scan::kF5}},
    {SDL_SCANCODE_F6, {scan::kF6}},
    {SDL_SCANCODE_F7, {scan::kF7}},
    {SDL_SCANCODE_F8, {scan::kF8}},
    {SDL_SCANCODE_F9, {scan::kF9}},
    {SDL_SCANCODE_F10, {scan::kF10}},
    {SDL_SCANCODE_NONUSBACKSLASH, {scan::kExtraBackslash}},  // the extra key left of Z
    {SDL_SCANCODE_F11, {scan::kF11}},
    {SDL_SCANCODE_F12, {scan::kF12}},
    {SDL_SCANCODE_SYSREQ, {scan::kSysReq}},  // Print Screen with Alt held
    {SDL_SCANCODE_RCTRL, {scan::kCtrl, true}},
    {SDL_SCANCODE_RALT, {scan::kAlt, true}},
    // The keypad: no prefix, except its Enter and slash.
    {SDL_SCANCODE_NUMLOCKCLEAR, {scan::kNumLock}},
    {SDL_SCANCODE_SCROLLLOCK, {scan::kScrollLock}},
    {SDL_SCANCODE_KP_MULTIPLY, {scan::kKeypadStar}},
    {SDL_SCANCODE_KP_7, {scan::kKeypad7}},
    {SDL_SCANCODE_KP_8, {scan::kKeypad8}},
    {SDL_SCANCODE_KP_9, {scan::kKeypad9}},
    {SDL_SCANCODE_KP_MINUS, {scan::kKeypadMinus}},
    {SDL_SCANCODE_KP_4, {scan::kKeypad4}},
    {SDL_SCANCODE_KP_5, {scan::kKeypad5}},
    {SDL_SCANCODE_KP_6, {scan::kKeypad6}},
    {SDL_SCANCODE_KP_PLUS, {scan::kKeypadPlus}},
    {SDL_SCANCODE_KP_1, {scan::kKeypad1}},
    {SDL_SCANCODE_KP_2, {scan::kKeypad2}},
    {SDL_SCANCODE_KP_3, {scan::kKeypad3}},
    {SDL_SCANCODE_KP_0, {scan::kKeypad0}},
    {SDL_SCANCODE_KP_PERIOD, {scan::kKeypadPeriod}},
    {SDL_SCANCODE_KP_ENTER, {scan::kEnter, true}},
    {SDL_SCANCODE_KP_DIVIDE, {scan::kSlash, true}},
    // The grey block between the main keys and the keypad.
    {SDL_SCANCODE_INSERT, {scan::kInsert, true}},
    {SDL_SCANCODE_DELETE, {scan::kDelete, true}},
    {SDL_SCANCODE_HOME, {scan::kHome, true}},
    {SDL_SCANCODE_END, {scan::kEnd, true}},
    {SDL_SCANCODE_PAGEUP, {scan::kPageUp, true}},
    {SDL_SCANCODE_PAGEDOWN, {scan::kPageDown, true}},
    {SDL_SCANCODE_UP, {scan::kUp, true}},
    {SDL_SCANCODE_DOWN, {scan::kDown, true}},
    {SDL_SCANCODE_LEFT, {scan::kLeft, true}},
    {SDL_SCANCODE_RIGHT, {scan::kRight, true}},
};

// The table by SDL scancode, for a lookup in one step.
constexpr std::array<PcKey, SDL_NUM_SCANCODES> kPcKeyOf = [] {
  // Value-initialised, so scancodes without a row keep code 0, the mark for no such key.
  std::array<PcKey, SDL_NUM_SCANCODES> of{};
  // Were a scancode listed twice, its last row would win without a word.
  for (const KeyRow& row : kPcKeys) of[row.key] = row.pc;
  return of;
}();

// A scancode outside the array gets the same empty answer as one without a row, so callers need no
// range check of their own.
PcKey PcKeyOf(SDL_Scancode key) {
  if (key < 0 || key >= SDL_NUM_SCANCODES) return {};
  return kPcKeyOf[key];
}

// The sequence must fit in ScanBytes' array: the loop does not check.
ScanBytes Bytes(std::span<const std::uint8_t> sequence) {
  ScanBytes out;
  for (std::uint8_t byte : sequence) out.bytes[out.length++] = byte;
  return out;
}

// The list's bytes live until the call returns, and they are copied by then.
ScanBytes Bytes(std::initializer_list<std::uint8_t> list) {
  return Bytes(std::span<const std::uint8_t>(list.begin(), list.size()));
}

// `bits` is 0 for a make and the break bit for a release. It goes into the code alone, never the
// prefix: right Ctrl, grey 1Dh, gives E0 1D and then E0 9D.
ScanBytes Bytes(PcKey key, std::uint8_t bits) {
  // Tested before the OR: with the break bit set, code 0 would become 80h and a missing key would
  // send a byte.
  if (key.code == 0) return {};
  const auto code = static_cast<std::uint8_t>(key.code | bits);
  return key.grey ? Bytes({scan::kGreyPrefix, code}) : Bytes({code});
}

}  // namespace

ScanBytes MakeBytes(SDL_Scancode key) {
  if (key == SDL_SCANCODE_PRINTSCREEN) return Bytes(scan::kPrintScreenMake);
  if (key == SDL_SCANCODE_PAUSE) return Bytes(scan::kPauseMake);
  return Bytes(PcKeyOf(key), 0);
}

ScanBytes BreakBytes(SDL_Scancode key) {
  if (key == SDL_SCANCODE_PRINTSCREEN) return Bytes(scan::kPrintScreenBreak);
  // The press has already sent Pause's break half, E1 9D C5. Without this line the result would
  // still be empty, as Pause has no row.
  if (key == SDL_SCANCODE_PAUSE) return {};
  return Bytes(PcKeyOf(key), scan::kBreakBit);
}

// Where the label decides, a key in the US Q's place labelled 'a' sends the codes of A, on press
// and release alike.
kit::KeyScanBytes CodesForKey(SDL_Scancode key, char32_t label, bool shift_held) {
  const PcKey place = PcKeyOf(key);
  // Grey keys keep their place whatever the label. Print Screen and Pause have code 0 here, so
  // this path is also what brings them to their own sequences.
  if (place.code == 0 || place.grey) return {MakeBytes(key), BreakBytes(key)};
  // `grey` stays false, so no prefix is sent; a code of 0 from the label lookup makes both
  // sequences empty.
  const PcKey sent{kit::MakeCodeByLabel(place.code, label, shift_held)};
  return {Bytes(sent, 0), Bytes(sent, scan::kBreakBit)};
}

// SDL marks keycodes made from a scancode with bit 30: F1 is 4000003Ah and gives 0, while 'a' is
// 61h and passes as it is. Enter's 0Dh passes too, as a control character.
char32_t LabelOf(SDL_Keycode keycode) {
  if (keycode <= 0 || (keycode & SDLK_SCANCODE_MASK) != 0) return 0;
  return static_cast<char32_t>(keycode);
}

// For X, 2D becomes 38 2D B8. The key's own break is not part of this and follows at its release,
// after Alt's.
ScanBytes WithAltAround(const ScanBytes& make) {
  // An empty make stays empty, or a key that sends nothing would show up as a tap of Alt. The 2 is
  // room for Alt's make and break.
  if (make.length == 0 || make.length + 2u > make.bytes.size()) return make;
  ScanBytes out;
  out.bytes[out.length++] = scan::kAlt;
  for (std::uint8_t i = 0; i < make.length; ++i) out.bytes[out.length++] = make.bytes[i];
  out.bytes[out.length++] = scan::BreakOf(scan::kAlt);
  return out;
}

}  // namespace kvt8::window
