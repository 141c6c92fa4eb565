#include "frontends/kit/key_labels.h"

#include <array>

#include "platform/pc_keys.h"

namespace kvt8::kit {
namespace {

namespace scan = platform::scan;

// The US key that types each printable ASCII character, with or without Shift
// (0: none, for the space, which keeps its place like the other keys of no label).
constexpr std::array<std::uint8_t, 128> kUsKeyOf = [] {
  std::array<std::uint8_t, 128> of{};
  struct Row {
    const char* plain;
    const char* shifted;
    std::uint8_t first;
  };
  // The rows of a US keyboard, each key's make code one above the last.
  constexpr Row kRows[] = {
      {"1234567890-=", "!@#$%^&*()_+", scan::kDigit1},
      {"qwertyuiop[]", "QWERTYUIOP{}", scan::kQ},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", scan::kA},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", scan::kBackslash},
  };
  for (const Row& row : kRows) {
    for (int k = 0; row.plain[k] != '\0'; ++k) {
      const auto code = static_cast<std::uint8_t>(row.first + k);
      of[static_cast<unsigned char>(row.plain[k])] = code;
      of[static_cast<unsigned char>(row.shifted[k])] = code;
    }
  }
  return of;
}();

// The main block's keys that type characters, by their make codes.
constexpr bool TypesCharacters(std::uint8_t position) {
  return (position >= scan::kDigit1 && position <= scan::kEquals) ||
         (position >= scan::kQ && position <= scan::kRightBracket) ||
         (position >= scan::kA && position <= scan::kGrave) ||
         (position >= scan::kBackslash && position <= scan::kSlash) ||
         position == scan::kExtraBackslash;
}

}  // namespace

std::uint8_t MakeCodeByLabel(std::uint8_t position, char32_t label, bool shift_held) {
  if (!TypesCharacters(position)) return position;
  if (label == U'+') return shift_held ? scan::kEquals : scan::kKeypadPlus;
  const std::uint8_t us_key = label < kUsKeyOf.size() ? kUsKeyOf[label] : 0;
  if (us_key != 0) return us_key;
  // No US character: the key's own place, unless that would make it minus or equals.
  if (position == scan::kMinus || position == scan::kEquals) return 0;
  return position;
}

}  // namespace kvt8::kit
