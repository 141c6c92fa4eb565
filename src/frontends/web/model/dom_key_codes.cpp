#include "frontends/web/model/dom_key_codes.h"

#include <algorithm>
#include <iterator>

namespace kvt8::web {
namespace {

constexpr std::uint8_t kGreyPrefix = 0xE0;
constexpr std::uint8_t kBreakBit = 0x80;

enum class Block : std::uint8_t { kMain, kGrey };

struct CodeKey {
  std::string_view code;
  std::uint8_t scan_code;  // set 1, make
  Block block;
};

// Every KeyboardEvent.code a 102-key PC keyboard has, but Print Screen and Pause,
// which send sequences of their own.
constexpr CodeKey kKeys[] = {
    {"Escape", 0x01, Block::kMain},        {"Digit1", 0x02, Block::kMain},
    {"Digit2", 0x03, Block::kMain},        {"Digit3", 0x04, Block::kMain},
    {"Digit4", 0x05, Block::kMain},        {"Digit5", 0x06, Block::kMain},
    {"Digit6", 0x07, Block::kMain},        {"Digit7", 0x08, Block::kMain},
    {"Digit8", 0x09, Block::kMain},        {"Digit9", 0x0A, Block::kMain},
    {"Digit0", 0x0B, Block::kMain},        {"Minus", 0x0C, Block::kMain},
    {"Equal", 0x0D, Block::kMain},         {"Backspace", 0x0E, Block::kMain},
    {"Tab", 0x0F, Block::kMain},           {"KeyQ", 0x10, Block::kMain},
    {"KeyW", 0x11, Block::kMain},          {"KeyE", 0x12, Block::kMain},
    {"KeyR", 0x13, Block::kMain},          {"KeyT", 0x14, Block::kMain},
    {"KeyY", 0x15, Block::kMain},          {"KeyU", 0x16, Block::kMain},
    {"KeyI", 0x17, Block::kMain},          {"KeyO", 0x18, Block::kMain},
    {"KeyP", 0x19, Block::kMain},          {"BracketLeft", 0x1A, Block::kMain},
    {"BracketRight", 0x1B, Block::kMain},  {"Enter", 0x1C, Block::kMain},
    {"ControlLeft", 0x1D, Block::kMain},   {"KeyA", 0x1E, Block::kMain},
    {"KeyS", 0x1F, Block::kMain},          {"KeyD", 0x20, Block::kMain},
    {"KeyF", 0x21, Block::kMain},          {"KeyG", 0x22, Block::kMain},
    {"KeyH", 0x23, Block::kMain},          {"KeyJ", 0x24, Block::kMain},
    {"KeyK", 0x25, Block::kMain},          {"KeyL", 0x26, Block::kMain},
    {"Semicolon", 0x27, Block::kMain},     {"Quote", 0x28, Block::kMain},
    {"Backquote", 0x29, Block::kMain},     {"ShiftLeft", 0x2A, Block::kMain},
    {"Backslash", 0x2B, Block::kMain},     {"KeyZ", 0x2C, Block::kMain},
    {"KeyX", 0x2D, Block::kMain},          {"KeyC", 0x2E, Block::kMain},
    {"KeyV", 0x2F, Block::kMain},          {"KeyB", 0x30, Block::kMain},
    {"KeyN", 0x31, Block::kMain},          {"KeyM", 0x32, Block::kMain},
    {"Comma", 0x33, Block::kMain},         {"Period", 0x34, Block::kMain},
    {"Slash", 0x35, Block::kMain},         {"ShiftRight", 0x36, Block::kMain},
    {"NumpadMultiply", 0x37, Block::kMain}, {"AltLeft", 0x38, Block::kMain},
    {"Space", 0x39, Block::kMain},         {"CapsLock", 0x3A, Block::kMain},
    {"F1", 0x3B, Block::kMain},            {"F2", 0x3C, Block::kMain},
    {"F3", 0x3D, Block::kMain},            {"F4", 0x3E, Block::kMain},
    {"F5", 0x3F, Block::kMain},            {"F6", 0x40, Block::kMain},
    {"F7", 0x41, Block::kMain},            {"F8", 0x42, Block::kMain},
    {"F9", 0x43, Block::kMain},            {"F10", 0x44, Block::kMain},
    {"NumLock", 0x45, Block::kMain},       {"ScrollLock", 0x46, Block::kMain},
    {"Numpad7", 0x47, Block::kMain},       {"Numpad8", 0x48, Block::kMain},
    {"Numpad9", 0x49, Block::kMain},       {"NumpadSubtract", 0x4A, Block::kMain},
    {"Numpad4", 0x4B, Block::kMain},       {"Numpad5", 0x4C, Block::kMain},
    {"Numpad6", 0x4D, Block::kMain},       {"NumpadAdd", 0x4E, Block::kMain},
    {"Numpad1", 0x4F, Block::kMain},       {"Numpad2", 0x50, Block::kMain},
    {"Numpad3", 0x51, Block::kMain},       {"Numpad0", 0x52, Block::kMain},
    {"NumpadDecimal", 0x53, Block::kMain}, {"IntlBackslash", 0x56, Block::kMain},
    {"F11", 0x57, Block::kMain},           {"F12", 0x58, Block::kMain},
    // The grey keys.
    {"NumpadEnter", 0x1C, Block::kGrey},   {"ControlRight", 0x1D, Block::kGrey},
    {"NumpadDivide", 0x35, Block::kGrey},  {"AltRight", 0x38, Block::kGrey},
    {"Home", 0x47, Block::kGrey},          {"ArrowUp", 0x48, Block::kGrey},
    {"PageUp", 0x49, Block::kGrey},        {"ArrowLeft", 0x4B, Block::kGrey},
    {"ArrowRight", 0x4D, Block::kGrey},    {"End", 0x4F, Block::kGrey},
    {"ArrowDown", 0x50, Block::kGrey},     {"PageDown", 0x51, Block::kGrey},
    {"Insert", 0x52, Block::kGrey},        {"Delete", 0x53, Block::kGrey},
};

template <std::size_t N>
ScanBytes Bytes(const std::uint8_t (&bytes)[N]) {
  ScanBytes out;
  std::copy(std::begin(bytes), std::end(bytes), out.bytes.begin());
  out.length = static_cast<std::uint8_t>(N);
  return out;
}

ScanBytes KeyBytes(const CodeKey& key, bool release) {
  const auto scan = static_cast<std::uint8_t>(key.scan_code | (release ? kBreakBit : 0));
  if (key.block == Block::kGrey) return Bytes({kGreyPrefix, scan});
  return Bytes({scan});
}

const CodeKey* Find(std::string_view code) {
  const auto found =
      std::find_if(std::begin(kKeys), std::end(kKeys), [&](const CodeKey& k) { return k.code == code; });
  return found == std::end(kKeys) ? nullptr : &*found;
}

// A fake left Shift around the grey code: what the keyboard sends for the key
// alone.
constexpr std::uint8_t kPrintScreenMake[] = {kGreyPrefix, 0x2A, kGreyPrefix, 0x37};
constexpr std::uint8_t kPrintScreenBreak[] = {kGreyPrefix, 0xB7, kGreyPrefix, 0xAA};
// Ctrl and Num Lock behind the E1h prefix, made and broken at once.
constexpr std::uint8_t kPauseMake[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

}  // namespace

ScanBytes MakeBytesForCode(std::string_view code) {
  if (code == "PrintScreen") return Bytes(kPrintScreenMake);
  if (code == "Pause") return Bytes(kPauseMake);
  const CodeKey* key = Find(code);
  return key == nullptr ? ScanBytes{} : KeyBytes(*key, false);
}

ScanBytes BreakBytesForCode(std::string_view code) {
  if (code == "PrintScreen") return Bytes(kPrintScreenBreak);
  if (code == "Pause") return {};
  const CodeKey* key = Find(code);
  return key == nullptr ? ScanBytes{} : KeyBytes(*key, true);
}

}  // namespace kvt8::web
