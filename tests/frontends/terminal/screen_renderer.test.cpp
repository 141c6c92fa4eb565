#include "frontends/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "frontends/kit/cp437.h"
#include "frontends/terminal/terminfo_capabilities.h"
#include "support/vterm_screen.h"
#include "terminal_cells.h"

namespace kvt8::terminal {
namespace {

using screen::TextScreen;

using cells::Mode;
using kit::ColourMode;

// A renderer writing into an emulated 80x25 terminal, as the host sets it up.
class RendererOnTerminal : public ::testing::TestWithParam<Mode> {
 protected:
  RendererOnTerminal()
      : renderer_(GetParam().colours, GetParam().charset),
        terminal_(25, 80, GetParam().charset == kit::Charset::kUtf8) {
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

  void ExpectTerminalShows(const TextScreen& expected) {
    cells::ExpectShows(terminal_, expected, Placement{}, 0, GetParam().colours, GetParam().charset);
  }

  static TextScreen Blank() {
    TextScreen s;
    for (std::size_t i = 0; i < screen::kScreenBytes; i += 2)
      s.WriteCell(static_cast<screen::ScreenOffset>(i), 0x20, 0x07);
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
  // Screen content never goes out raw: the only control bytes are ESC, opening a
  // sequence, and CR, LF and BS, moving the cursor. Outside UTF-8 everything is
  // ASCII.
  for (char byte : last_bytes_) {
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_TRUE(b >= 0x20 || b == 0x1B || b == '\r' || b == '\n' || b == '\b') << int{b};
    EXPECT_NE(b, 0x7F);
    if (GetParam().charset != kit::Charset::kUtf8) {
      EXPECT_LT(b, 0x80);
    }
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
    const auto scattered =
        screen::OffsetOf(static_cast<int>(random() % 25), static_cast<int>(random() % 80));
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

// Of the codes that show as a blank (space, 00h and FFh) nothing but the background
// shows: a change of their foreground alone sends nothing.
TEST_P(RendererOnTerminal, ABlanksForegroundAloneSendsNothing) {
  for (const std::uint8_t code : {std::uint8_t{0x20}, std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    TextScreen s = Blank();
    for (int column = 0; column < 10; ++column)
      s.WriteCell(screen::OffsetOf(7, column), code, 0x1E);
    Show(s);
    for (int column = 0; column < 10; ++column) s[screen::OffsetOf(7, column) + 1u] = 0x17;
    EXPECT_EQ(Show(s), 0u) << "code " << int{code} << ": " << last_bytes_;
    ExpectTerminalShows(s);
  }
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
  if (GetParam().colours == ColourMode::kStandard16) {
    EXPECT_LT(bytes, 100u);
  } else {
    EXPECT_LT(bytes, 160u);  // 24-bit colours cost about 30 bytes per change
  }
}

// A screen like the viewer's: a frame, and a text window of 21 rows (2 to 22)
// showing lines `first` on of a text where no two lines have a letter in common
// at the same place.
TextScreen ViewerLike(int first) {
  TextScreen s;
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      const bool frame = row < 2 || row > 22;
      std::uint8_t code = frame ? 0xC4 : ' ';
      const int line = first + row - 2;
      if (!frame && column < 40 + line % 30)
        code = static_cast<std::uint8_t>('a' + (line + column * 5) % 26);
      s.WriteCell(screen::OffsetOf(row, column), code, frame ? 0x0F : 0x07);
    }
  }
  return s;
}

// The text window moving by fewer lines than its height: the rows scroll inside a
// region on those rows, and only the rows that came in are drawn.
TEST_P(RendererOnTerminal, ABandThatMovesIsScrolledAndOnlyTheRowsThatCameInAreDrawn) {
  struct Case {
    int from, to;
    const char* scroll;  // the scroll the band needs
    std::size_t most_bytes;
  };
  const Case cases[] = {
      {10, 11, "\x1b[3;23r\x1b[S", 100},
      {11, 10, "\x1b[3;23r\x1b[T", 100},
      {10, 30, "\x1b[3;23r\x1b[20S", 20 * 75},
  };
  for (const Case& c : cases) {
    renderer_.Invalidate();
    Show(ViewerLike(c.from));
    const std::size_t bytes = Show(ViewerLike(c.to));
    ExpectTerminalShows(ViewerLike(c.to));
    EXPECT_NE(last_bytes_.find(c.scroll), std::string::npos) << c.from << " to " << c.to;
    EXPECT_LE(bytes, c.most_bytes) << c.from << " to " << c.to;
  }
}

// Whether `bytes` hold a CSI sequence with numbers only and `final_byte`.
bool HasSequenceEndingIn(const std::string& bytes, char final_byte) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';'))
      ++end;
    if (end < bytes.size() && bytes[end] == final_byte) return true;
  }
  return false;
}

// The article moving by a line, on the terminal types' own capabilities: scrolled
// the way the entry has (CSI S and T, or LF and ESC M at the region's edges, or not
// at all), the region set once and left set for the scroll back, the row that
// comes in erased where the terminal erases in colour and written out where it
// does not; what the terminal shows is right every time.
TEST(RendererCapabilities, ScrollsAndErasesOnlyAsTheTerminalTypeCan) {
  struct Case {
    const char* term;
    const char* up;    // the scroll for one line down the article
    const char* down;  // and back, the region still set
    bool erases_in_colour;
  } cases[] = {
      {"xterm-256color", "\x1b[3;23r\x1b[S", "\x1b[T", true},
      {"tmux-256color", "\x1b[3;23r\x1b[S", "\x1b[T", false},
      {"linux", "\x1b[3;23r\x1b[23H\n", "\x1bM", true},
      // A type with no entry: what xterm-compatible terminals share, without bce.
      {nullptr, "\x1b[3;23r\x1b[S", "\x1b[T", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term != nullptr ? c.term : "no entry");
    const TerminalCapabilities capabilities = CapabilitiesOrXtermCompatible(c.term);
    ScreenRenderer renderer(ColourMode::kStandard16, kit::Charset::kUtf8, capabilities);
    testing::VtermScreen terminal(25, 80);
    terminal.Feed("\x1b[?7l");
    for (const auto& [from, to, scroll] : {std::tuple{10, 11, c.up}, std::tuple{11, 10, c.down}}) {
      std::string bytes;
      renderer.Render(ViewerLike(from), bytes);
      terminal.Feed(bytes);
      bytes.clear();
      renderer.Render(ViewerLike(to), bytes);
      terminal.Feed(bytes);
      EXPECT_EQ(cells::ExpectShows(terminal, ViewerLike(to), Placement{}, 0,
                                   ColourMode::kStandard16, kit::Charset::kUtf8),
                0);
      EXPECT_NE(bytes.find(scroll), std::string::npos) << bytes;
      if (from > to) {
        EXPECT_FALSE(HasSequenceEndingIn(bytes, 'r')) << bytes;
      }
      // The text has no spaces: any are blanks written out.
      EXPECT_EQ(bytes.find(' ') == std::string::npos, c.erases_in_colour) << bytes;
    }
  }
}

// With a scroll band, the region is set on it by every clear (the first frame, the
// one after the terminal was forgotten), so the window's first scroll is the scroll
// alone; a band the placement does not show whole, or a terminal that cannot
// scroll, leaves the region the whole terminal as before.
TEST(RendererScrollBand, TheRegionIsSetOnTheBandByEveryClear) {
  TerminalCapabilities no_scrolls = TerminalCapabilities::Xterm();
  no_scrolls.scroll_region = false;
  struct Case {
    int rows, columns;
    ScrollBand band;
    TerminalCapabilities capabilities;
    const char* cleared_region;  // the region the clear sets
    bool scroll_sets_region;     // whether the first scroll must set one itself
  } cases[] = {
      {25, 80, {2, 22}, TerminalCapabilities::Xterm(), "\x1b[3;23r", false},
      {24, 80, {2, 22}, TerminalCapabilities::Xterm(), "\x1b[3;23r", false},
      {30, 100, {2, 22}, TerminalCapabilities::Xterm(), "\x1b[5;25r", false},
      {24, 80, {2, 24}, TerminalCapabilities::Xterm(), "\x1b[r", true},  // row 24 not shown
      {25, 80, {}, TerminalCapabilities::Xterm(), "\x1b[r", true},
      {25, 80, {2, 22}, no_scrolls, "\x1b[r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " band " +
                 std::to_string(c.band.first) + ".." + std::to_string(c.band.last) +
                 (c.capabilities.CanScroll() ? "" : ", no scrolls"));
    const Placement placement = *PlaceScreen(c.rows, c.columns);
    ScreenRenderer renderer(ColourMode::kStandard16, kit::Charset::kUtf8, c.capabilities);
    renderer.SetPlacement(placement);
    renderer.SetScrollBand(c.band);
    testing::VtermScreen terminal(c.rows, c.columns);
    terminal.Feed("\x1b[?7l");
    auto show = [&](int first_line) {
      std::string bytes;
      renderer.Render(ViewerLike(first_line), bytes);
      terminal.Feed(bytes);
      EXPECT_EQ(cells::ExpectShows(terminal, ViewerLike(first_line), placement, 0,
                                   ColourMode::kStandard16, kit::Charset::kUtf8),
                0);
      return bytes;
    };
    EXPECT_EQ(show(10).find(c.cleared_region), 0u);
    const std::string scroll = show(11);
    EXPECT_EQ(HasSequenceEndingIn(scroll, 'r'), c.scroll_sets_region) << scroll;
    EXPECT_EQ(HasSequenceEndingIn(scroll, 'S'), c.capabilities.CanScroll()) << scroll;
    renderer.Invalidate();  // as after a resume
    EXPECT_EQ(show(11).find(c.cleared_region), 0u);
  }
}

// Blanks that replace text are erased, not written one by one.
TEST_P(RendererOnTerminal, RunsOfBlanksAreErased) {
  TextScreen s = Blank();
  for (int column = 0; column < 80; ++column) {
    s.WriteCell(screen::OffsetOf(5, column), 'x', 0x1E);
    s.WriteCell(screen::OffsetOf(6, column), 'y', 0x1E);
  }
  Show(s);
  for (int column = 10; column < 80; ++column) s.WriteCell(screen::OffsetOf(5, column), ' ', 0x17);
  for (int column = 10; column < 70; ++column) s.WriteCell(screen::OffsetOf(6, column), ' ', 0x07);
  const std::size_t bytes = Show(s);
  ExpectTerminalShows(s);
  EXPECT_LT(bytes, 40u) << last_bytes_;
}

TEST(ScreenPlacement, CentredOnLargerTerminalsRow24LeftOutOnExactly24Rows) {
  struct Case {
    int rows, columns;
    std::optional<Placement> placement;
  };
  const Case cases[] = {
      {25, 80, Placement{0, 0, 25, 25, 80}},
      {0, 0, Placement{0, 0, 25, 25, 80}},  // the terminal does not say
      {24, 80, Placement{0, 0, 24, 24, 80}},
      {24, 101, Placement{0, 10, 24, 24, 101}},
      {30, 100, Placement{2, 10, 25, 30, 100}},
      {26, 81, Placement{0, 0, 25, 26, 81}},
      {23, 80, std::nullopt},
      {25, 79, std::nullopt},
      {60, 40, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceScreen(c.rows, c.columns), c.placement) << c.rows << "x" << c.columns;
  }
}

// A placed screen on a larger or a 24-row terminal: the margin follows the border
// colour, and changing the border repaints the margin alone.
TEST_P(RendererOnTerminal, MarginFollowsTheBorderAndTheScreenStaysPlaced) {
  const Mode mode = GetParam();
  for (const auto& [rows, columns] : {std::pair{30, 100}, std::pair{24, 80}, std::pair{25, 83}}) {
    const Placement placement = *PlaceScreen(rows, columns);
    ScreenRenderer renderer(mode.colours, mode.charset);
    renderer.SetPlacement(placement);
    testing::VtermScreen terminal(rows, columns, mode.charset == kit::Charset::kUtf8);
    terminal.Feed("\x1b[?7l");
    std::string bytes;
    const TextScreen s = ViewerLike(1);
    renderer.Render(s, bytes);
    terminal.Feed(bytes);
    EXPECT_EQ(cells::ExpectShows(terminal, s, placement, 0, mode.colours, mode.charset), 0)
        << rows << "x" << columns;
    for (std::uint8_t border : {std::uint8_t{15}, std::uint8_t{0}, std::uint8_t{4}}) {
      renderer.SetBorderColour(border);
      bytes.clear();
      renderer.Render(s, bytes);
      terminal.Feed(bytes);
      EXPECT_EQ(cells::ExpectShows(terminal, s, placement, border, mode.colours, mode.charset), 0)
          << rows << "x" << columns << " border " << int{border};
      if (!placement.HasMargin())
        EXPECT_EQ(bytes, "");
      else
        EXPECT_LT(bytes.size(), 60u * static_cast<std::size_t>(rows));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RendererOnTerminal, ::testing::ValuesIn(cells::kEveryMode),
                         cells::ModeName);

}  // namespace
}  // namespace kvt8::terminal
