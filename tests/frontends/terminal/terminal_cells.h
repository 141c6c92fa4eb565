// What an emulated terminal must show for the program's screen: each cell's glyph
// in the terminal's character set and its colours, the margin in the border colour.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frontends/kit/ansi_palette.h"
#include "frontends/kit/charset.h"
#include "frontends/terminal/screen_renderer.h"
#include "screen/text_screen.h"
#include "support/ansi_cells.h"
#include "support/vterm_screen.h"

namespace kvt8::terminal::cells {

using kit::ColourMode;
using testing::cells::BackgroundIs;
using testing::cells::ExpectedGlyph;
using testing::cells::ForegroundIs;
using testing::cells::MonochromeIs;

// Compares every cell of `terminal` with `expected` placed by `placement` (the
// shown rows) and the margin with `border`; reports up to five mismatches and
// returns how many it found. A blank's foreground is not compared: nothing shows it.
inline int ExpectShows(const testing::VtermScreen& terminal, const screen::TextScreen& expected,
                       const Placement& placement, int border, ColourMode mode,
                       kit::Charset charset) {
  int mismatches = 0;
  for (int row = 0; row < placement.terminal_rows; ++row) {
    for (int column = 0; column < placement.terminal_columns; ++column) {
      const auto cell = terminal.At(row, column);
      // Turns a terminal position into a screen position: with top 2 and left 10, terminal cell
      // (2, 10) is screen cell (0, 0), while (0, 0) gives (-2, -10) and counts as margin.
      const int screen_row = row - placement.top, screen_column = column - placement.left;
      // The row limit is what the placement shows, not the screen's full height, so rows a short
      // terminal leaves out are not looked for.
      const bool in_screen = screen_row >= 0 && screen_row < placement.rows && screen_column >= 0 &&
                             screen_column < screen::kColumns;
      bool ok = false;
      std::string what;
      if (in_screen) {
        std::uint8_t code = expected.CharacterAt(screen_row, screen_column);
        std::uint8_t attribute = expected.AttributeAt(screen_row, screen_column);
        what = "code " + std::to_string(code) + " attribute " + std::to_string(attribute);
        // The failure text is already built, so it names the attribute the program wrote, not the
        // one that replaces it here.
        if (mode == ColourMode::kMonochrome) attribute = kit::MonochromeCell(code, attribute);
        const char32_t glyph = ExpectedGlyph(code, charset);
        if (mode == ColourMode::kMonochrome) {
          ok = cell.character == glyph && MonochromeIs(cell, attribute, glyph != U' ');
        } else {
          // Bits 4 to 6 hold the background and the low four the foreground: 0x4F expects
          // background 4 and foreground 15. Bit 7 is masked off, so 0xCF expects the same two.
          ok = cell.character == glyph && BackgroundIs(mode, cell, (attribute >> 4) & 7) &&
               (glyph == U' ' || ForegroundIs(mode, cell, attribute & 0x0F));
        }
      } else {
        // The margin must be blank as well as coloured. In monochrome the border's background is
        // shifted into an attribute's background bits, so the check used for screen cells serves
        // here too.
        ok = cell.character == U' ' &&
             (mode == ColourMode::kMonochrome
                  ? MonochromeIs(cell,
                                 static_cast<std::uint8_t>(kit::MonochromeBackground(border) << 4),
                                 false)
                  : BackgroundIs(mode, cell, border));
        what = "margin in " + std::to_string(border);
      }
      // The count rises with each mismatch but only the first five are reported, so a screen wrong
      // throughout returns its full count without flooding the log.
      if (!ok && ++mismatches <= 5) {
        ADD_FAILURE() << "terminal row " << row << " column " << column << ": " << what
                      << " shows U+" << std::hex << static_cast<std::uint32_t>(cell.character)
                      << std::dec << " fg " << cell.foreground_index << " bg "
                      << cell.background_index << (cell.bold ? " bold" : "")
                      << (cell.reverse ? " reverse" : "");
      }
    }
  }
  return mismatches;
}

// Ways the renderer writes: its colours and character set.
struct Mode {
  ColourMode colours;
  kit::Charset charset;
};
// The 256-colour and eight-colour modes are paired with UTF-8 only, the other three with both
// character sets.
inline constexpr Mode kEveryMode[] = {{ColourMode::kStandard16, kit::Charset::kUtf8},
                                      {ColourMode::kTrueColour, kit::Charset::kUtf8},
                                      {ColourMode::kStandard16, kit::Charset::kLineDrawing},
                                      {ColourMode::kTrueColour, kit::Charset::kLineDrawing},
                                      {ColourMode::kPalette256, kit::Charset::kUtf8},
                                      {ColourMode::kEightBold, kit::Charset::kUtf8},
                                      {ColourMode::kMonochrome, kit::Charset::kUtf8},
                                      {ColourMode::kMonochrome, kit::Charset::kLineDrawing}};
inline std::string ColourModeName(ColourMode mode) {
  // Indexed by the enumerator's value, so the order must follow ColourMode's; a mode added there
  // needs its name at the same position.
  constexpr const char* kNames[] = {"Monochrome", "EightBold", "Standard16", "Palette256",
                                    "TrueColour"};
  return kNames[static_cast<int>(mode)];
}
// Names one instance of a parameterised test, such as "TrueColourLineDrawing". GoogleTest wants
// these unique and without spaces or punctuation.
inline std::string ModeName(const ::testing::TestParamInfo<Mode>& mode) {
  return ColourModeName(mode.param.colours) +
         (mode.param.charset == kit::Charset::kUtf8 ? "Utf8" : "LineDrawing");
}

}  // namespace kvt8::terminal::cells
