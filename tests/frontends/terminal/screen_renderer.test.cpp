#include "frontends/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "frontends/terminal/cp437.h"
#include "support/vterm_screen.h"

namespace kvt8::terminal {
namespace {

using screen::TextScreen;

// A renderer writing into an emulated 80x25 terminal, as the host sets it up.
class RendererOnTerminal : public ::testing::TestWithParam<ColourMode> {
 protected:
  RendererOnTerminal() : renderer_(GetParam()), terminal_(25, 80) {
    terminal_.Feed("\x1b[?7l");  // no autowrap, as TerminalDevice::Enter leaves it
  }

  // Renders `wanted` and feeds the bytes to the terminal; returns how many.
  std::size_t Show(const TextScreen& wanted) {
    std::string bytes;
    renderer_.Render(wanted, bytes);
    terminal_.Feed(bytes);
    last_bytes_ = bytes;
    return bytes.size();
  }

  // Every cell of the terminal against `expected`: glyph and both colours.
  void ExpectTerminalShows(const TextScreen& expected) {
    int mismatches = 0;
    for (int row = 0; row < screen::kRows && mismatches < 5; ++row) {
      for (int column = 0; column < screen::kColumns && mismatches < 5; ++column) {
        const std::uint8_t code = expected.CharacterAt(row, column);
        const std::uint8_t attribute = expected.AttributeAt(row, column);
        const auto cell = terminal_.At(row, column);
        const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
        bool ok = cell.character == kCp437ToUnicode[code];
        if (GetParam() == ColourMode::kStandard16) {
          ok = ok && cell.foreground_index == (fg & 8) + AnsiColourOf(fg) &&
               cell.background_index == AnsiColourOf(bg);
        } else {
          const Rgb& f = kVgaPalette[static_cast<std::size_t>(fg)];
          const Rgb& b = kVgaPalette[static_cast<std::size_t>(bg)];
          ok = ok && cell.fg_red == f.red && cell.fg_green == f.green && cell.fg_blue == f.blue &&
               cell.bg_red == b.red && cell.bg_green == b.green && cell.bg_blue == b.blue;
        }
        if (!ok) {
          ++mismatches;
          ADD_FAILURE() << "row " << row << " column " << column << ": code " << int{code}
                        << " attribute " << int{attribute} << " shows U+" << std::hex
                        << static_cast<std::uint32_t>(cell.character) << " fg "
                        << std::dec << cell.foreground_index << " bg " << cell.background_index;
        }
      }
    }
  }

  static TextScreen Blank() {
    TextScreen s;
    for (std::size_t i = 0; i < screen::kScreenBytes; i += 2) s.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, 0x07);
    return s;
  }

  ScreenRenderer renderer_;
  testing::VtermScreen terminal_;
  std::string last_bytes_;
};

TEST_P(RendererOnTerminal, EveryCodeAndColourIsDrawnAsItsGlyphInItsColours) {
  TextScreen s;
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      const int n = row * screen::kColumns + column;
      s.WriteCell(screen::OffsetOf(row, column), static_cast<std::uint8_t>(n % 256),
                  static_cast<std::uint8_t>((n / 3) % 128));
    }
  }
  Show(s);
  ExpectTerminalShows(s);
  // Screen content never goes out raw: the only control byte is ESC, opening a sequence.
  for (char byte : last_bytes_) {
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_TRUE(b >= 0x20 || b == 0x1B) << int{b};
    EXPECT_NE(b, 0x7F);
  }
}

TEST_P(RendererOnTerminal, ChangesAfterTheFirstFrameKeepTheTerminalExact) {
  TextScreen s = Blank();
  Show(s);
  std::mt19937 random(8);
  for (int frame = 0; frame < 200; ++frame) {
    // A mix of scattered cells, runs along a row (as menus and text are drawn) and
    // attribute-only runs (as the highlight bar moves).
    const int row = static_cast<int>(random() % 25), column = static_cast<int>(random() % 80);
    const int run = static_cast<int>(random() % 30) + 1;
    const int kind = frame % 3;
    for (int k = 0; k < run && column + k < 80; ++k) {
      const auto offset = screen::OffsetOf(row, column + k);
      if (kind != 2) s[offset] = static_cast<std::uint8_t>(random());
      if (kind != 0 || k % 5 == 0) s[offset + 1u] = static_cast<std::uint8_t>(random() & 0x7F);
    }
    const auto scattered = screen::OffsetOf(static_cast<int>(random() % 25), static_cast<int>(random() % 80));
    s[scattered] = static_cast<std::uint8_t>(random());
    Show(s);
    ExpectTerminalShows(s);
    if (HasFailure()) FAIL() << "frame " << frame;
  }
}

TEST_P(RendererOnTerminal, NothingChangedSendsNothingAndBlinkBitIsIgnored) {
  TextScreen s = Blank();
  s.WriteCell(screen::OffsetOf(3, 3), 'A', 0x1F);
  Show(s);
  EXPECT_EQ(Show(s), 0u);
  s[screen::OffsetOf(3, 3) + 1u] = 0x9F;  // only bit 7 differs
  EXPECT_EQ(Show(s), 0u);
  s.WriteCell(screen::OffsetOf(4, 3), 'B', 0x9F);
  Show(s);
  s[screen::OffsetOf(4, 3) + 1u] = 0x1F;
  ExpectTerminalShows(s);
}

TEST_P(RendererOnTerminal, InvalidateRepaintsEverythingAfterTheTerminalWasCleared) {
  TextScreen s = Blank();
  s.WriteCell(screen::OffsetOf(24, 79), 0xDB, 0x4E);
  s.WriteCell(screen::OffsetOf(0, 0), 0x10, 0x1B);
  Show(s);
  terminal_.Feed("\x1b[0m\x1b[2J\x1b[HPlease resize");
  renderer_.Invalidate();
  Show(s);
  ExpectTerminalShows(s);
}

// The main menu's selection moving down: two 22-cell bars change attributes only.
TEST_P(RendererOnTerminal, MovingAHighlightBarIsSmall) {
  TextScreen s = Blank();
  const char* labels[2] = {" Editorial          \x10 ", " Articles           \x10 "};
  for (int bar = 0; bar < 2; ++bar) {
    for (int k = 0; k < 22; ++k) {
      s.WriteCell(screen::OffsetOf(1 + bar, 2 + k), static_cast<std::uint8_t>(labels[bar][k]),
                  bar == 0 ? 0x4F : 0x1B);
    }
  }
  Show(s);
  for (int k = 0; k < 22; ++k) {
    s[screen::OffsetOf(1, 2 + k) + 1u] = 0x1B;
    s[screen::OffsetOf(2, 2 + k) + 1u] = 0x4F;
  }
  const std::size_t bytes = Show(s);
  ExpectTerminalShows(s);
  RecordProperty("bytes", static_cast<int>(bytes));
  if (GetParam() == ColourMode::kStandard16) {
    EXPECT_LT(bytes, 100u);
  } else {
    EXPECT_LT(bytes, 160u);  // 24-bit colours cost about 30 bytes per change
  }
}

std::string ColourModeName(const ::testing::TestParamInfo<ColourMode>& mode) {
  return mode.param == ColourMode::kStandard16 ? "Standard16" : "TrueColour";
}

INSTANTIATE_TEST_SUITE_P(BothColourModes, RendererOnTerminal,
                         ::testing::Values(ColourMode::kStandard16, ColourMode::kTrueColour),
                         ColourModeName);

}  // namespace
}  // namespace kvt8::terminal
