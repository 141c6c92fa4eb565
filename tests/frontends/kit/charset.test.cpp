#include "frontends/kit/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/kit/standard_output.h"

namespace kvt8::kit {
namespace {

TEST(Fallback, LinesCornersBlocksAndShadesUseTheLineDrawingSetTheRestAscii) {
  struct Case {
    std::uint8_t code;
    char character;
    bool line_drawing;
  };
  const Case cases[] = {
      {0xDA, 'l', true},  {0xC9, 'l', true},  {0xBF, 'k', true},
      {0xBB, 'k', true},  // top corners
      {0xC0, 'm', true},  {0xC8, 'm', true},  {0xD9, 'j', true},
      {0xBC, 'j', true},  // bottom corners
      {0xC4, 'q', true},  {0xCD, 'q', true},  {0xB3, 'x', true},
      {0xBA, 'x', true},  // lines
      {0xC3, 't', true},  {0xB4, 'u', true},  {0xC1, 'v', true},
      {0xC2, 'w', true},  // joints
      {0xC5, 'n', true},  {0xCE, 'n', true},  {0xD8, 'n', true},
      {0xB0, 'a', true},  {0xB1, 'a', true},  {0xB2, 'a', true},
      {0xDB, 'a', true},  // shades, block
      {0xFA, '~', true},  {0xF8, 'f', true},  {0x9C, '}', true},
      {0x10, '>', false}, {0x11, '<', false}, {0x18, '^', false},
      {0x82, 'e', false}, {0x8E, 'A', false}, {0xE1, 'B', false},
      {0xA8, '?', false}, {'K', 'K', false},  {'z', 'z', false},
      {0x00, ' ', false}, {0xFF, ' ', false},
  };
  for (const Case& c : cases) {
    const FallbackGlyph& g = FallbackGlyphs()[c.code];
    EXPECT_EQ(g.character, c.character) << std::hex << int{c.code};
    EXPECT_EQ(g.line_drawing, c.line_drawing) << std::hex << int{c.code};
  }
  for (int code = 0; code < 256; ++code) {
    const FallbackGlyph& g = FallbackGlyphs()[static_cast<std::size_t>(code)];
    EXPECT_TRUE(g.character >= 0x20 && g.character < 0x7F) << code;
    if (g.line_drawing) {
      EXPECT_GE(g.character, 0x5F) << code;  // where the set has its graphics
    }
  }
}

// Switching sets only where a glyph needs the other one: ASCII up to 5Eh is in
// both, so "A" after a line needs no switch back, "a" does, and so does "-", which
// some terminals draw as an arrow in the line-drawing set.
TEST(Fallback, SetSwitchesOnlyWhereNeeded) {
  std::string out;
  SelectedSet selected = SelectedSet::kUnknown;
  for (std::uint8_t code :
       {std::uint8_t{0xDA}, std::uint8_t{0xC4}, std::uint8_t{'A'}, std::uint8_t{0xBF},
        std::uint8_t{'a'}, std::uint8_t{'b'}, std::uint8_t{0xC4}, std::uint8_t{'-'}}) {
    AppendGlyph(out, code, Charset::kLineDrawing, selected);
  }
  EXPECT_EQ(out, "\x1b(0lqAk\x1b(Bab\x1b(0q\x1b(B-");
  EXPECT_EQ(selected, SelectedSet::kAscii);
}

TEST(Fallback, CreditsOnANonUtf8TerminalEndInTheAsciiSet) {
  const std::vector<std::uint8_t> text = {0xDB, 0xDC, '\r', '\n', 'K', 'v', 0xC4};
  EXPECT_EQ(TextForTerminal(text, Charset::kLineDrawing), "\x1b(0as\r\nK\x1b(Bv\x1b(0q\x1b(B");
  EXPECT_EQ(TextForTerminal(text, Charset::kUtf8), "█▄\r\nKv─");
}

TEST(Locale, Utf8OnlyWhereTheLocaleSaysSo) {
  struct Case {
    const char* codeset;
    const char* variable;
    Charset expected;
  };
  const Case cases[] = {
      {"UTF-8", nullptr, Charset::kUtf8},
      {"utf8", "C", Charset::kUtf8},
      {"ANSI_X3.4-1968", "C.UTF-8", Charset::kLineDrawing},  // the codeset decides when known
      {"ISO-8859-1", "de_DE", Charset::kLineDrawing},
      {nullptr, "en_GB.UTF-8", Charset::kUtf8},  // a locale not installed: its name decides
      {nullptr, "fi_FI.utf8", Charset::kUtf8},
      {nullptr, "POSIX", Charset::kLineDrawing},
      {nullptr, nullptr, Charset::kLineDrawing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharsetFor(c.codeset, c.variable), c.expected)
        << (c.codeset ? c.codeset : "(none)") << " " << (c.variable ? c.variable : "(none)");
  }
}

}  // namespace
}  // namespace kvt8::kit
