// What an emulated terminal must show for the program's screen: each cell's glyph
// in the terminal's character set and its colours, the margin in the border colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frontends/kit/charset.h"
#include "frontends/kit/cp437.h"
#include "frontends/terminal/palette.h"
#include "frontends/terminal/screen_renderer.h"
#include "screen/text_screen.h"
#include "support/vterm_screen.h"

namespace kvt8::terminal::cells {

// The VT100 line-drawing set (0x5F to 0x7E) as the emulator shows it.
inline char32_t LineDrawingAsUnicode(char c) {
  static constexpr char32_t kSet[32] = {
      U' ',      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
      U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
      U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
      U'\u252C', U'\u2502', U'\u2A7D', U'\u2A7E', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};
  return kSet[c - 0x5F];
}

inline char32_t ExpectedGlyph(std::uint8_t code, kit::Charset charset) {
  if (charset == kit::Charset::kUtf8) return kit::kCp437ToUnicode[code];
  const kit::FallbackGlyph& g = kit::FallbackGlyphs()[code];
  return g.line_drawing ? LineDrawingAsUnicode(g.character) : static_cast<char32_t>(g.character);
}

inline bool ColourIs(ColourMode mode, int index, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue, int colour) {
  if (mode == ColourMode::kTrueColour) {
    const Rgb& c = kVgaPalette[static_cast<std::size_t>(colour)];
    return red == c.red && green == c.green && blue == c.blue;
  }
  return index == (colour & 8) + AnsiColourOf(colour);
}

// `colours`: how many the terminal has; with 8 a bright foreground is bold, and a
// bright background (only the margin's border) its dark counterpart.
inline bool ForegroundIs(ColourMode mode, const testing::VtermScreen::Cell& cell, int colour,
                         int colours = 16) {
  if (mode == ColourMode::kStandard16 && colours < 16) {
    return cell.foreground_index == AnsiColourOf(colour) && cell.bold == ((colour & 8) != 0);
  }
  return ColourIs(mode, cell.foreground_index, cell.fg_red, cell.fg_green, cell.fg_blue, colour);
}
inline bool BackgroundIs(ColourMode mode, const testing::VtermScreen::Cell& cell, int colour,
                         int colours = 16) {
  if (mode == ColourMode::kStandard16 && colours < 16) colour &= 7;
  return ColourIs(mode, cell.background_index, cell.bg_red, cell.bg_green, cell.bg_blue, colour);
}

// Compares every cell of `terminal` with `expected` placed by `placement` (the
// shown rows) and the margin with `border`; reports up to five mismatches and
// returns how many it found. A blank's foreground is not compared: nothing shows it.
inline int ExpectShows(const testing::VtermScreen& terminal, const screen::TextScreen& expected,
                       const Placement& placement, int border, ColourMode mode,
                       kit::Charset charset, int colours = 16) {
  int mismatches = 0;
  for (int row = 0; row < placement.terminal_rows; ++row) {
    for (int column = 0; column < placement.terminal_columns; ++column) {
      const auto cell = terminal.At(row, column);
      const int screen_row = row - placement.top, screen_column = column - placement.left;
      const bool in_screen = screen_row >= 0 && screen_row < placement.rows && screen_column >= 0 &&
                             screen_column < screen::kColumns;
      bool ok = false;
      std::string what;
      if (in_screen) {
        const std::uint8_t code = expected.CharacterAt(screen_row, screen_column);
        const std::uint8_t attribute = expected.AttributeAt(screen_row, screen_column);
        const char32_t glyph = ExpectedGlyph(code, charset);
        ok = cell.character == glyph && BackgroundIs(mode, cell, (attribute >> 4) & 7, colours) &&
             (glyph == U' ' || ForegroundIs(mode, cell, attribute & 0x0F, colours));
        what = "code " + std::to_string(code) + " attribute " + std::to_string(attribute);
      } else {
        ok = cell.character == U' ' && BackgroundIs(mode, cell, border, colours);
        what = "margin in " + std::to_string(border);
      }
      if (!ok && ++mismatches <= 5) {
        ADD_FAILURE() << "terminal row " << row << " column " << column << ": " << what
                      << " shows U+" << std::hex << static_cast<std::uint32_t>(cell.character)
                      << std::dec << " fg " << cell.foreground_index << " bg "
                      << cell.background_index;
      }
    }
  }
  return mismatches;
}

// The four ways the renderer writes: 16 or 24-bit colours, UTF-8 or line drawing.
struct Mode {
  ColourMode colours;
  kit::Charset charset;
};
inline constexpr Mode kEveryMode[] = {{ColourMode::kStandard16, kit::Charset::kUtf8},
                                      {ColourMode::kTrueColour, kit::Charset::kUtf8},
                                      {ColourMode::kStandard16, kit::Charset::kLineDrawing},
                                      {ColourMode::kTrueColour, kit::Charset::kLineDrawing}};
inline std::string ModeName(const ::testing::TestParamInfo<Mode>& mode) {
  return std::string(mode.param.colours == ColourMode::kStandard16 ? "Standard16" : "TrueColour") +
         (mode.param.charset == kit::Charset::kUtf8 ? "Utf8" : "LineDrawing");
}

}  // namespace kvt8::terminal::cells
