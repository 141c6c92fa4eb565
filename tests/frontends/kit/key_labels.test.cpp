/*
 * Checks how a key's place, the character printed on it and the state of Shift together decide the
 * make code that is sent. One test goes through picked keys of several national layouts, where the
 * character usually wins over the place and the exceptions are spelled out. The other walks the
 * character keys of a US keyboard, where the answer must be the key's own place. Both pass plain
 * values to MakeCodeByLabel and compare the result, so a new layout rule needs a row here and must
 * leave the US rows unchanged.
 */
#include "frontends/kit/key_labels.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc_keys.h"

namespace kvt8::kit {
namespace {

namespace scan = platform::scan;

// Keys as French, German, Russian and US layouts report them: each key's place (the
// US key there), the character the layout gives it, and what it sends.
TEST(KeyLabels, AKeySendsTheUsKeyOfItsCharacter) {
  // A label of 0 stands for a key that reports no character, such as a dead key, and a sent value
  // of 0 means no make code results.
  struct Case {
    const char* what;
    std::uint8_t position;
    char32_t label;
    bool shift;
    std::uint8_t sent;
  };
  // A plus shows why Shift is an input: on a US keyboard it is Shift with equals, so with Shift
  // down kEquals is right, while without it kEquals would type "=" and the keypad's plus is sent
  // instead. Labels outside ASCII fall back to the place on the left bracket and M keys, but give
  // 0 on the minus key, where the place would make a sharp s act as minus.
  const Case cases[] = {
      {"AZERTY M, right of L", scan::kSemicolon, U'm', false, scan::kM},
      {"AZERTY comma, where US has M", scan::kM, U',', false, scan::kComma},
      {"AZERTY A, where US has Q", scan::kQ, U'a', false, scan::kA},
      {"AZERTY Q, where US has A", scan::kA, U'q', false, scan::kQ},
      {"AZERTY minus, on the 6 key", scan::kDigit6, U'-', false, scan::kMinus},
      {"AZERTY parenthesis, where US has minus", scan::kMinus, U')', false, scan::kDigit0},
      {"AZERTY equals", scan::kEquals, U'=', false, scan::kEquals},
      {"German minus, where US has slash", scan::kSlash, U'-', false, scan::kMinus},
      {"German plus, unshifted", scan::kRightBracket, U'+', false, scan::kKeypadPlus},
      {"German plus key with Shift (a star)", scan::kRightBracket, U'+', true, scan::kEquals},
      {"German sharp s, where US has minus", scan::kMinus, U'\u00DF', false, 0},
      {"German dead acute, where US has equals", scan::kEquals, 0, false, 0},
      {"German Z, where US has Y", scan::kY, U'z', false, scan::kZ},
      {"German u umlaut keeps its place", scan::kLeftBracket, U'\u00FC', false, scan::kLeftBracket},
      {"US Shift with equals, as a page reports it", scan::kEquals, U'+', true, scan::kEquals},
      {"a capital M, as a page reports it", scan::kM, U'M', true, scan::kM},
      {"Russian soft sign, on the key printed M", scan::kM, U'\u044C', false, scan::kM},
      {"the keypad's minus keeps its place", scan::kKeypadMinus, U'-', false, scan::kKeypadMinus},
      {"the keypad's plus keeps its place", scan::kKeypadPlus, U'+', false, scan::kKeypadPlus},
      {"Esc keeps its place", scan::kEsc, U'\x1b', false, scan::kEsc},
      {"the space bar keeps its place", scan::kSpace, U' ', false, scan::kSpace},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeCodeByLabel(c.position, c.label, c.shift), c.sent) << c.what;
  }
}

// On a US layout nothing moves: every key that types a character, with or without
// Shift, sends its own make code.
TEST(KeyLabels, OnAUsLayoutEveryKeyKeepsItsPlace) {
  struct Row {
    std::string plain;
    std::string shifted;
    std::uint8_t first;
  };
  // Each string follows the order of the make codes, not just the look of the keyboard, which is
  // why the backquote comes after the quote. The minus is at index 10 of the first row, so its
  // place is kDigit1 + 10.
  const Row rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", scan::kDigit1},
      {"qwertyuiop[]", "QWERTYUIOP{}", scan::kQ},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", scan::kA},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", scan::kBackslash},
  };
  for (const Row& row : rows) {
    for (std::size_t k = 0; k < row.plain.size(); ++k) {
      const auto position = static_cast<std::uint8_t>(row.first + k);
      EXPECT_EQ(MakeCodeByLabel(position, static_cast<unsigned char>(row.plain[k]), false),
                position)
          << row.plain[k];
      // The plus at index 11 of the first row must give kEquals here, since Shift is passed as
      // held.
      EXPECT_EQ(MakeCodeByLabel(position, static_cast<unsigned char>(row.shifted[k]), true),
                position)
          << row.shifted[k];
    }
  }
}

}  // namespace
}  // namespace kvt8::kit
