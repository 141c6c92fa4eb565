/*
 * Translates the browser's KeyboardEvent.code names into the scan code bytes a PC keyboard sends
 * when a key goes down or up. One constant table ties each name to a set 1 code and a block, and
 * the make and break functions both look keys up there, so the two cannot disagree about a key.
 * ActsAsCode works a step earlier: from the label a key produces it finds the table name whose
 * bytes fit that label, and its result is again a name that the byte functions accept. Nothing
 * here keeps state between calls.
 */
#include "frontends/web/model/dom_key_codes.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "frontends/kit/key_labels.h"
#include "platform/pc_keys.h"

namespace kvt8::web {
namespace {

namespace scan = platform::scan;

// Tells apart keys that share a scan code: a kGrey key sends the grey prefix before its code, a
// kMain key the code alone. Enter and NumpadEnter differ in nothing else.
enum class Block : std::uint8_t { kMain, kGrey };

// `code` views a string literal, so it stays valid for the whole program, also when ActsAsCode
// returns it.
struct CodeKey {
  std::string_view code;
  std::uint8_t scan_code;  // set 1, make
  Block block;
};

// Every KeyboardEvent.code a 102-key PC keyboard has, but Print Screen and Pause,
// which send sequences of their own.
constexpr CodeKey kKeys[] = {
    {"Escape", scan::kEsc, Block::kMain},
    {"Digit1", scan::kDigit1, Block::kMain},
    {"Digit2", scan::kDigit2, Block::kMain},
    {"Digit3", scan::kDigit3, Block::kMain},
    {"Digit4", scan::kDigit4, Block::kMain},
    {"Digit5", scan::kDigit5, Block::kMain},
    {"Digit6", scan::kDigit6, Block::kMain},
    {"Digit7", scan::kDigit7, Block::kMain},
    {"Digit8", scan::kDigit8, Block::kMain},
    {"Digit9", scan::kDigit9, Block::kMain},
    {"Digit0", scan::kDigit0, Block::kMain},
    {"Minus", scan::kMinus, Block::kMain},
    {"Equal", scan::kEquals, Block::kMain},
    {"Backspace", scan::kBackspace, Block::kMain},
    {"Tab", scan::kTab, Block::kMain},
    {"KeyQ", scan::kQ, Block::kMain},
    {"KeyW", scan::kW, Block::kMain},
    {"KeyE", scan::kE, Block::kMain},
    {"KeyR", scan::kR, Block::kMain},
    {"KeyT", scan::kT, Block::kMain},
    {"KeyY", scan::kY, Block::kMain},
    {"KeyU", scan::kU, Block::kMain},
    {"KeyI", scan::kI, Block::kMain},
    {"KeyO", scan::kO, Block::kMain},
    {"KeyP", scan::kP, Block::kMain},
    {"BracketLeft", scan::kLeftBracket, Block::kMain},
    {"BracketRight", scan::kRightBracket, Block::kMain},
    {"Enter", scan::kEnter, Block::kMain},
    {"ControlLeft", scan::kCtrl, Block::kMain},
    {"KeyA", scan::kA, Block::kMain},
    {"KeyS", scan::kS, Block::kMain},
    {"KeyD", scan::kD, Block::kMain},
    {"KeyF", scan::kF, Block::kMain},
    {"KeyG", scan::kG, Block::kMain},
    {"KeyH", scan::kH, Block::kMain},
    {"KeyJ", scan::kJ, Block::kMain},
    {"KeyK", scan::kK, Block::kMain},
    {"KeyL", scan::kL, Block::kMain},
    {"Semicolon", scan::kSemicolon, Block::kMain},
    {"Quote", scan::kApostrophe, Block::kMain},
    {"Backquote", scan::kGrave, Block::kMain},
    {"ShiftLeft", scan::kLeftShift, Block::kMain},
    {"Backslash", scan::kBackslash, Block::kMain},
    {"KeyZ", scan::kZ, Block::kMain},
    {"KeyX", scan::kX, Block::kMain},
    {"KeyC", scan::kC, Block::kMain},
    {"KeyV", scan::kV, Block::kMain},
    {"KeyB", scan::kB, Block::kMain},
    {"KeyN", scan::kN, Block::kMain},
    {"KeyM", scan::kM, Block::kMain},
    {"Comma", scan::kComma, Block::kMain},
    {"Period", scan::kPeriod, Block::kMain},
    {"Slash", scan::kSlash, Block::kMain},
    {"ShiftRight", scan::kRightShift, Block::kMain},
    {"NumpadMultiply", scan::kKeypadStar, Block::kMain},
    {"AltLeft", scan::kAlt, Block::kMain},
    {"Space", scan::kSpace, Block::kMain},
    {"CapsLock", scan::kCapsLock, Block::kMain},
    {"F1", scan::kF1, Block::kMain},
    {"F2", scan::kF2, Block::kMain},
    {"F3", scan::kF3, Block::kMain},
    {"F4", scan::kF4, Block::kMain},
    {"F5", scan::kF5, Block::kMain},
    {"F6", scan::kF6, Block::kMain},
    {"F7", scan::kF7, Block::kMain},
    {"F8", scan::kF8, Block::kMain},
    {"F9", scan::kF9, Block::kMain},
    {"F10", scan::kF10, Block::kMain},
    {"NumLock", scan::kNumLock, Block::kMain},
    {"ScrollLock", scan::kScrollLock, Block::kMain},
    {"Numpad7", scan::kKeypad7, Block::kMain},
    {"Numpad8", scan::kKeypad8, Block::kMain},
    {"Numpad9", scan::kKeypad9, Block::kMain},
    {"NumpadSubtract", scan::kKeypadMinus, Block::kMain},
    {"Numpad4", scan::kKeypad4, Block::kMain},
    {"Numpad5", scan::kKeypad5, Block::kMain},
    {"Numpad6", scan::kKeypad6, Block::kMain},
    {"NumpadAdd", scan::kKeypadPlus, Block::kMain},
    {"Numpad1", scan::kKeypad1, Block::kMain},
    {"Numpad2", scan::kKeypad2, Block::kMain},
    {"Numpad3", scan::kKeypad3, Block::kMain},
    {"Numpad0", scan::kKeypad0, Block::kMain},
    {"NumpadDecimal", scan::kKeypadPeriod, Block::kMain},
    {"IntlBackslash", scan::kExtraBackslash, Block::kMain},
    {"F11", scan::kF11, Block::kMain},
    {"F12", scan::kF12, Block::kMain},
    // The grey keys.
    {"NumpadEnter", scan::kEnter, Block::kGrey},
    {"ControlRight", scan::kCtrl, Block::kGrey},
    {"NumpadDivide", scan::kSlash, Block::kGrey},
    {"AltRight", scan::kAlt, Block::kGrey},
    {"Home", scan::kHome, Block::kGrey},
    {"ArrowUp", scan::kUp, Block::kGrey},
    {"PageUp", scan::kPageUp, Block::kGrey},
    {"ArrowLeft", scan::kLeft, Block::kGrey},
    {"ArrowRight", scan::kRight, Block::kGrey},
    {"End", scan::kEnd, Block::kGrey},
    {"ArrowDown", scan::kDown, Block::kGrey},
    {"PageDown", scan::kPageDown, Block::kGrey},
    {"Insert", scan::kInsert, Block::kGrey},
    {"Delete", scan::kDelete, Block::kGrey},
};

// Takes a braced list, whose length the compiler deduces as N: {prefix, code} gives 2. The copy
// does not check the room in `out.bytes`, so N must not exceed it.
template <std::size_t N>
ScanBytes Bytes(const std::uint8_t (&bytes)[N]) {
  ScanBytes out;
  std::copy(std::begin(bytes), std::end(bytes), out.bytes.begin());
  out.length = static_cast<std::uint8_t>(N);
  return out;
}

// For the sequences held as std::array constants, Print Screen's and Pause's; a braced list cannot
// be deduced as a std::array and so picks the overload above. The same limit on N holds.
template <std::size_t N>
ScanBytes Bytes(const std::array<std::uint8_t, N>& bytes) {
  ScanBytes out;
  std::copy(bytes.begin(), bytes.end(), out.bytes.begin());
  out.length = static_cast<std::uint8_t>(N);
  return out;
}

// A release changes only the code byte; the grey prefix goes before it unaltered. In set 1, where
// a break code is the make code plus 80h, ArrowUp is E0h 48h when pressed and E0h C8h when
// released.
ScanBytes KeyBytes(const CodeKey& key, bool release) {
  const std::uint8_t code = release ? scan::BreakOf(key.scan_code) : key.scan_code;
  if (key.block == Block::kGrey) return Bytes({scan::kGreyPrefix, code});
  return Bytes({code});
}

// The match is exact and case-sensitive. The pointer leads into the constant table and never
// dangles; null means the name is not there, which is also the answer for "PrintScreen" and
// "Pause".
const CodeKey* Find(std::string_view code) {
  const auto found = std::find_if(std::begin(kKeys), std::end(kKeys),
                                  [&](const CodeKey& k) { return k.code == code; });
  return found == std::end(kKeys) ? nullptr : &*found;
}

}  // namespace

// The two keys with sequences of their own must be tested before the table, which lacks them. An
// unknown name gives a default ScanBytes rather than an error.
ScanBytes MakeBytesForCode(std::string_view code) {
  if (code == "PrintScreen") return Bytes(scan::kPrintScreenMake);
  if (code == "Pause") return Bytes(scan::kPauseMake);
  const CodeKey* key = Find(code);
  return key == nullptr ? ScanBytes{} : KeyBytes(*key, false);
}

// Nothing is remembered between calls, so a different `shift_held` at release may give another
// name than at the press. Make and break bytes belong together only if both are asked for with the
// same name.
std::string_view ActsAsCode(std::string_view code, char32_t label, bool shift_held) {
  const CodeKey* key = Find(code);
  // Grey keys do the same whatever the layout, and names outside the table, Print Screen and Pause
  // among them, have no scan code to compare. Both pass through unchanged.
  if (key == nullptr || key->block == Block::kGrey) return code;
  const std::uint8_t sent = kit::MakeCodeByLabel(key->scan_code, label, shift_held);
  // Returns the caller's own view, which lives only as long as the caller's string.
  if (sent == key->scan_code) return code;
  // The way back from scan code to name. If the label turns KeyY into scan::kZ, this finds "KeyZ".
  // Codes repeat across the blocks (scan::kSlash is both Slash and NumpadDivide), so the block
  // test keeps the answer on the main key whatever the table's order.
  const auto us_key = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const CodeKey& k) {
    return k.block == Block::kMain && k.scan_code == sent;
  });
  // A `sent` of 0 counts as no key. The empty name returned then, or for a code without a main
  // key, is not in the table either, so it yields no key's bytes if passed on.
  return sent == 0 || us_key == std::end(kKeys) ? std::string_view() : us_key->code;
}

ScanBytes BreakBytesForCode(std::string_view code) {
  if (code == "PrintScreen") return Bytes(scan::kPrintScreenBreak);
  // A PC keyboard sends Pause's whole sequence at the press and nothing at the release.
  if (code == "Pause") return {};
  const CodeKey* key = Find(code);
  return key == nullptr ? ScanBytes{} : KeyBytes(*key, true);
}

}  // namespace kvt8::web
