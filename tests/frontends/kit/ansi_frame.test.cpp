#include "frontends/kit/ansi_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ansi_cells.h"
#include "support/vterm_screen.h"

namespace kvt8::kit {
namespace {

using testing::cells::BackgroundIs;
using testing::cells::ExpectedGlyph;
using testing::cells::ForegroundIs;
using testing::cells::MonochromeIs;

// Every code and every attribute (blink too, which does not show), somewhere.
screen::TextScreen EveryCodeAndColour() {
  screen::TextScreen s;
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      const int n = row * screen::kColumns + column;
      s.WriteCell(screen::OffsetOf(row, column), static_cast<std::uint8_t>(n % 256),
                  static_cast<std::uint8_t>((n * 7 / 3) % 256));
    }
  }
  return s;
}

// Cells of `terminal` that do not show `expected` in `mode`; the first few reported.
int WrongCells(const testing::VtermScreen& terminal, const screen::TextScreen& expected,
               ColourMode mode) {
  int wrong = 0;
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      std::uint8_t code = expected.CharacterAt(row, column);
      std::uint8_t attribute = expected.AttributeAt(row, column) & 0x7F;
      if (mode == ColourMode::kMonochrome) attribute = MonochromeCell(code, attribute);
      const char32_t glyph = ExpectedGlyph(code, Charset::kUtf8);
      const auto cell = terminal.At(row, column);
      const bool ok = cell.character == glyph &&
                      (mode == ColourMode::kMonochrome
                           ? MonochromeIs(cell, attribute, glyph != U' ')
                           : BackgroundIs(mode, cell, attribute >> 4) &&
                                 (glyph == U' ' || ForegroundIs(mode, cell, attribute & 0x0F)));
      if (!ok && ++wrong <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": code " << int{code}
                      << " attribute " << int{attribute} << " shows fg " << cell.foreground_index
                      << " bg " << cell.background_index;
      }
    }
  }
  return wrong;
}

class AnsiFrameOnTerminal : public ::testing::TestWithParam<ColourMode> {};

// A terminal of exactly 80x25 with autowrap on, as a player of recordings has it,
// after something else has left it with colours, attributes and the cursor
// elsewhere: one frame shows every cell, scrolls nothing, and leaves the
// attributes at their defaults.
TEST_P(AnsiFrameOnTerminal, OneFrameShowsEveryCellWhateverTheTerminalShowedBefore) {
  testing::VtermScreen terminal(screen::kRows, screen::kColumns);
  terminal.Feed("\x1b[1;7;31;44mleft over\x1b[12;40H");
  const screen::TextScreen s = EveryCodeAndColour();
  std::string frame;
  AppendAnsiFrame(frame, s, GetParam());
  terminal.Feed(frame);
  EXPECT_EQ(WrongCells(terminal, s, GetParam()), 0);
  terminal.Feed("\x1b[25;80Hx");
  const auto after = terminal.At(24, 79);
  EXPECT_EQ(after.foreground_index, -1);
  EXPECT_EQ(after.background_index, -1);
  EXPECT_FALSE(after.bold || after.reverse);
  // The next frame after it, on the same terminal, again from the top-left corner.
  screen::TextScreen next = s;
  next.WriteCell(screen::OffsetOf(0, 0), 'Q', 0x1E);
  frame.clear();
  AppendAnsiFrame(frame, next, GetParam());
  terminal.Feed(frame);
  EXPECT_EQ(WrongCells(terminal, next, GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryColourMode, AnsiFrameOnTerminal,
                         ::testing::Values(ColourMode::kMonochrome, ColourMode::kEightBold,
                                           ColourMode::kStandard16, ColourMode::kPalette256,
                                           ColourMode::kTrueColour));

}  // namespace
}  // namespace kvt8::kit
