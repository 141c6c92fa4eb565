/*
 * Checks the CP437 table in two ways: chosen codes against the UTF-8 text they must produce, then
 * all 256 entries for control characters and repeats.
 */
#include "frontends/kit/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace kvt8::kit {
namespace {

struct GlyphCase {
  std::uint8_t code;
  const char* utf8;
};

TEST(Cp437, CodesBecomeTheirGlyphs) {
  const GlyphCase cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"}, {0x10, "►"}, {0x1B, "←"},
      {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"},
      {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xB3, "│"}, {0xBA, "║"}, {0xBF, "┐"}, {0xC0, "└"},
      {0xC1, "┴"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCE, "╬"}, {0xD9, "┘"}, {0xDA, "┌"}, {0xDB, "█"},
      {0xDC, "▄"}, {0xDD, "▌"}, {0xDE, "▐"}, {0xDF, "▀"}, {0xE0, "α"}, {0xEC, "∞"}, {0xFA, "·"},
      {0xFE, "■"}, {0xFF, " "},
  };
  for (const GlyphCase& c : cases) {
    std::string out;
    AppendGlyph(out, c.code);
    EXPECT_EQ(out, c.utf8) << "code " << std::hex << int{c.code};
  }
}

TEST(Cp437, NoCodeIsSentAsAControlAndOnlyBlanksRepeat) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = kCp437ToUnicode[static_cast<std::size_t>(code)];
    EXPECT_GE(c, U' ') << code;
    // 7Fh to 9Fh are DEL and the C1 controls, which a terminal may obey instead of drawing.
    EXPECT_FALSE(c >= 0x7F && c < 0xA0) << code;
    if (code != 0x00 && code != 0xFF) {
      // insert reports false for a character already seen. 00h and FFh are left out because they
      // are blanks, like 20h.
      EXPECT_TRUE(seen.insert(c).second) << code;
    }
  }
}

}  // namespace
}  // namespace kvt8::kit
