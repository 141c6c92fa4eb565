// What an emulated terminal (libvterm) must show for a cell of the program's
// screen written as ANSI text: the glyph in the terminal's character set, and the
// colours as each colour mode writes them (kit/ansi_palette.h). Shared by the
// tests of every writer of ANSI text.
#pragma once

#include <cstdint>

#include "frontends/kit/ansi_palette.h"
#include "frontends/kit/charset.h"
#include "frontends/kit/cp437.h"
#include "support/vterm_screen.h"

namespace kvt8::testing::cells {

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

using kit::ColourMode;

inline bool ColourIs(ColourMode mode, int index, std::uint8_t red, std::uint8_t green,
                     std::uint8_t blue, int colour) {
  switch (mode) {
    case ColourMode::kTrueColour: {
      const kit::Rgb& c = kit::kVgaPalette[static_cast<std::size_t>(colour)];
      return red == c.red && green == c.green && blue == c.blue;
    }
    case ColourMode::kPalette256:
      return index == kit::Palette256Of(colour);
    case ColourMode::kEightBold:
      return index == kit::AnsiColourOf(colour);
    default:
      return index == (colour & 8) + kit::AnsiColourOf(colour);
  }
}

// With eight colours a bright foreground is bold of its dark one, and a bright
// background (only the margin's border) its dark one.
inline bool ForegroundIs(ColourMode mode, const VtermScreen::Cell& cell, int colour) {
  if (mode == ColourMode::kEightBold && cell.bold != ((colour & 8) != 0)) return false;
  return ColourIs(mode, cell.foreground_index, cell.fg_red, cell.fg_green, cell.fg_blue, colour);
}
inline bool BackgroundIs(ColourMode mode, const VtermScreen::Cell& cell, int colour) {
  if (mode == ColourMode::kEightBold) colour &= 7;
  return ColourIs(mode, cell.background_index, cell.bg_red, cell.bg_green, cell.bg_blue, colour);
}

// On a terminal without colours: no colour at all, reverse video and bold as
// kit::MonochromeCell says (bold only where a glyph shows it).
inline bool MonochromeIs(const VtermScreen::Cell& cell, std::uint8_t attribute, bool glyph) {
  return cell.foreground_index == -1 && cell.background_index == -1 &&
         cell.reverse == ((attribute & 0x70) != 0) &&
         (!glyph || cell.bold == ((attribute & 8) != 0));
}

}  // namespace kvt8::testing::cells
