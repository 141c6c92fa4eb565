// The PC keyboard's vocabulary, named once for the program and for every front end:
// the make codes of scan code set 1 (what the keyboard controller hands over, one
// byte per interrupt), the prefixes and the break bit, a key's place in a table of
// all keys, and the keyboard BIOS's 16-bit key codes of the keys the program acts
// on. A front end's own table maps its keys (SDL scancodes, terminal sequences,
// KeyboardEvent.code) to these names; nothing else spells a scan code out.
#pragma once

#include <array>
#include <cstdint>

namespace kvt8::platform {

// Scan code set 1 of the 102-key keyboard: the make codes, and how a key's bytes
// are built from them.
namespace scan {

// The main block, row by row.
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kDigit1 = 0x02;
inline constexpr std::uint8_t kDigit2 = 0x03;
inline constexpr std::uint8_t kDigit3 = 0x04;
inline constexpr std::uint8_t kDigit4 = 0x05;
inline constexpr std::uint8_t kDigit5 = 0x06;
inline constexpr std::uint8_t kDigit6 = 0x07;
inline constexpr std::uint8_t kDigit7 = 0x08;
inline constexpr std::uint8_t kDigit8 = 0x09;
inline constexpr std::uint8_t kDigit9 = 0x0A;
inline constexpr std::uint8_t kDigit0 = 0x0B;
inline constexpr std::uint8_t kMinus = 0x0C;
inline constexpr std::uint8_t kEquals = 0x0D;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kQ = 0x10;
inline constexpr std::uint8_t kW = 0x11;
inline constexpr std::uint8_t kE = 0x12;
inline constexpr std::uint8_t kR = 0x13;
inline constexpr std::uint8_t kT = 0x14;
inline constexpr std::uint8_t kY = 0x15;
inline constexpr std::uint8_t kU = 0x16;
inline constexpr std::uint8_t kI = 0x17;
inline constexpr std::uint8_t kO = 0x18;
inline constexpr std::uint8_t kP = 0x19;
inline constexpr std::uint8_t kLeftBracket = 0x1A;
inline constexpr std::uint8_t kRightBracket = 0x1B;
inline constexpr std::uint8_t kEnter = 0x1C;  // grey: the keypad's Enter
inline constexpr std::uint8_t kCtrl = 0x1D;   // grey: the right Ctrl
inline constexpr std::uint8_t kA = 0x1E;
inline constexpr std::uint8_t kS = 0x1F;
inline constexpr std::uint8_t kD = 0x20;
inline constexpr std::uint8_t kF = 0x21;
inline constexpr std::uint8_t kG = 0x22;
inline constexpr std::uint8_t kH = 0x23;
inline constexpr std::uint8_t kJ = 0x24;
inline constexpr std::uint8_t kK = 0x25;
inline constexpr std::uint8_t kL = 0x26;
inline constexpr std::uint8_t kSemicolon = 0x27;
inline constexpr std::uint8_t kApostrophe = 0x28;
inline constexpr std::uint8_t kGrave = 0x29;
inline constexpr std::uint8_t kLeftShift = 0x2A;
inline constexpr std::uint8_t kBackslash = 0x2B;  // the key beside Enter (hash on many layouts)
inline constexpr std::uint8_t kZ = 0x2C;
inline constexpr std::uint8_t kX = 0x2D;
inline constexpr std::uint8_t kC = 0x2E;
inline constexpr std::uint8_t kV = 0x2F;
inline constexpr std::uint8_t kB = 0x30;
inline constexpr std::uint8_t kN = 0x31;
inline constexpr std::uint8_t kM = 0x32;
inline constexpr std::uint8_t kComma = 0x33;
inline constexpr std::uint8_t kPeriod = 0x34;
inline constexpr std::uint8_t kSlash = 0x35;  // grey: the keypad's slash
inline constexpr std::uint8_t kRightShift = 0x36;
inline constexpr std::uint8_t kKeypadStar = 0x37;
inline constexpr std::uint8_t kAlt = 0x38;  // grey: the right Alt
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kCapsLock = 0x3A;
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kNumLock = 0x45;
inline constexpr std::uint8_t kScrollLock = 0x46;

// The keypad. Its cursor and editing keys carry the names of their cursor role:
// the grey keys between the main block and the keypad send the same codes after
// kGreyPrefix.
inline constexpr std::uint8_t kHome = 0x47;    // keypad 7
inline constexpr std::uint8_t kUp = 0x48;      // keypad 8
inline constexpr std::uint8_t kPageUp = 0x49;  // keypad 9
inline constexpr std::uint8_t kKeypadMinus = 0x4A;
inline constexpr std::uint8_t kLeft = 0x4B;  // keypad 4
inline constexpr std::uint8_t kKeypad5 = 0x4C;
inline constexpr std::uint8_t kRight = 0x4D;  // keypad 6
inline constexpr std::uint8_t kKeypadPlus = 0x4E;
inline constexpr std::uint8_t kEnd = 0x4F;       // keypad 1
inline constexpr std::uint8_t kDown = 0x50;      // keypad 2
inline constexpr std::uint8_t kPageDown = 0x51;  // keypad 3
inline constexpr std::uint8_t kInsert = 0x52;    // keypad 0
inline constexpr std::uint8_t kDelete = 0x53;    // keypad period

// Keys beyond the 84-key layout.
inline constexpr std::uint8_t kSysReq = 0x54;          // Print Screen with Alt held
inline constexpr std::uint8_t kExtraBackslash = 0x56;  // the extra key left of Z
inline constexpr std::uint8_t kF11 = 0x57;
inline constexpr std::uint8_t kF12 = 0x58;

// The same keys by their digits.
inline constexpr std::uint8_t kKeypad0 = kInsert;
inline constexpr std::uint8_t kKeypad1 = kEnd;
inline constexpr std::uint8_t kKeypad2 = kDown;
inline constexpr std::uint8_t kKeypad3 = kPageDown;
inline constexpr std::uint8_t kKeypad4 = kLeft;
inline constexpr std::uint8_t kKeypad6 = kRight;
inline constexpr std::uint8_t kKeypad7 = kHome;
inline constexpr std::uint8_t kKeypad8 = kUp;
inline constexpr std::uint8_t kKeypad9 = kPageUp;
inline constexpr std::uint8_t kKeypadPeriod = kDelete;
inline constexpr std::array<std::uint8_t, 10> kKeypadDigits = {
    kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4,
    kKeypad5, kKeypad6, kKeypad7, kKeypad8, kKeypad9};

// The byte before a grey key's code, and the one that starts the Pause key's bytes.
inline constexpr std::uint8_t kGreyPrefix = 0xE0;
inline constexpr std::uint8_t kPausePrefix = 0xE1;
// Set in a key's code on its release (the break code); clear on a press or a
// typematic repeat (the make code).
inline constexpr std::uint8_t kBreakBit = 0x80;

constexpr std::uint8_t BreakOf(std::uint8_t make) {
  return static_cast<std::uint8_t>(make | kBreakBit);
}
constexpr std::uint8_t MakeOf(std::uint8_t code) {
  return static_cast<std::uint8_t>(code & ~kBreakBit);
}
constexpr bool IsBreak(std::uint8_t code) { return (code & kBreakBit) != 0; }

// What a keyboard sends for the two keys with bytes of their own, with no Shift,
// Ctrl or Alt held: Print Screen as a fake left Shift and keypad star, both grey;
// Pause as Ctrl and Num Lock after the Pause prefix, make and break at once on the
// press and nothing on the release.
inline constexpr std::array<std::uint8_t, 4> kPrintScreenMake = {kGreyPrefix, kLeftShift,
                                                                 kGreyPrefix, kKeypadStar};
inline constexpr std::array<std::uint8_t, 4> kPrintScreenBreak = {kGreyPrefix, BreakOf(kKeypadStar),
                                                                  kGreyPrefix, BreakOf(kLeftShift)};
inline constexpr std::array<std::uint8_t, 6> kPauseMake = {
    kPausePrefix, kCtrl, kNumLock, kPausePrefix, BreakOf(kCtrl), BreakOf(kNumLock)};

// A key's place in a table of every key, such as the viewer's key states: its make
// code, kGreyIndexBit higher for a grey key, so the grey cursor keys sit that far
// above their keypad twins.
inline constexpr std::uint8_t kGreyIndexBit = 0x80;
constexpr std::uint8_t KeyIndex(std::uint8_t make, bool grey) {
  return static_cast<std::uint8_t>(MakeOf(make) | (grey ? kGreyIndexBit : 0));
}

}  // namespace scan

// The keyboard BIOS's key codes ("wait for a key" returns them): a scan code in the
// high byte, the key's character in the low byte, 0 for cursor keys and Alt
// combinations. Named here: the codes the program acts on.
namespace key_code {

constexpr std::uint16_t Of(std::uint8_t scan_code, std::uint8_t character) {
  return static_cast<std::uint16_t>((scan_code << 8) | character);
}
constexpr std::uint8_t ScanCodeOf(std::uint16_t key_code) {
  return static_cast<std::uint8_t>(key_code >> 8);
}

inline constexpr std::uint16_t kEsc = Of(scan::kEsc, '\x1b');
inline constexpr std::uint16_t kEnter = Of(scan::kEnter, '\r');
inline constexpr std::uint16_t kUp = Of(scan::kUp, 0);
inline constexpr std::uint16_t kDown = Of(scan::kDown, 0);
inline constexpr std::uint16_t kLeft = Of(scan::kLeft, 0);
inline constexpr std::uint16_t kRight = Of(scan::kRight, 0);
inline constexpr std::uint16_t kMinus = Of(scan::kMinus, '-');
inline constexpr std::uint16_t kEquals = Of(scan::kEquals, '=');
inline constexpr std::uint16_t kKeypadMinus = Of(scan::kKeypadMinus, '-');
inline constexpr std::uint16_t kKeypadPlus = Of(scan::kKeypadPlus, '+');
inline constexpr std::uint16_t kAltX = Of(scan::kX, 0);
inline constexpr std::uint16_t kAltQ = Of(scan::kQ, 0);

}  // namespace key_code

}  // namespace kvt8::platform
