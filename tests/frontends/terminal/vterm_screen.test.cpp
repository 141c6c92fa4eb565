// The emulated terminal the tests read screens from takes output as a pty hands it
// over: in pieces cut anywhere, also inside a character.
#include "support/vterm_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/kit/standard_output.h"

namespace kvt8::testing {
namespace {

std::vector<std::string> Rows(const VtermScreen& screen) {
  return {screen.Text(0, 0, 8), screen.Text(1, 0, 8)};
}

TEST(EmulatedTerminal, TextCutAnywhereBetweenTwoReadsShowsAsIfReadWhole) {
  // ASCII and glyphs of two and three bytes, as in the credits.
  const std::vector<std::uint8_t> codes = {'a', 'b', 0xDB, 0xB2, 0x9B, '\r', '\n', 0xB0, 'x', 0xDC};
  const std::string text = kit::TextForTerminal(codes);
  VtermScreen whole(25, 80);
  whole.Feed(text);
  const std::vector<std::string> expected = Rows(whole);
  ASSERT_EQ(expected[0], "ab█▓¢   ");
  for (std::size_t cut = 1; cut < text.size(); ++cut) {
    VtermScreen pieces(25, 80);
    pieces.Feed(std::string_view(text).substr(0, cut));
    pieces.Feed(std::string_view(text).substr(cut));
    EXPECT_EQ(Rows(pieces), expected) << "cut after byte " << cut;
  }
}

}  // namespace
}  // namespace kvt8::testing
