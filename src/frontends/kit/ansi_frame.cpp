/*
 * Walks the screen cell by cell, carrying one pen across all rows so that colour sequences are
 * written only where the colours change.
 */
#include "frontends/kit/ansi_frame.h"

#include "frontends/kit/cp437.h"

namespace kvt8::kit {

void AppendAnsiFrame(std::string& out, const screen::TextScreen& screen, ColourMode mode) {
  out += "\x1b[H";
  Pen pen;
  bool reset = true;  // whatever the terminal had before, SGR 0 first
  for (int row = 0; row < screen::kRows; ++row) {
    if (row > 0) out += "\r\n";
    for (int column = 0; column < screen::kColumns; ++column) {
      std::uint8_t code = screen.CharacterAt(row, column);
      std::uint8_t attribute = screen.AttributeAt(row, column) & 0x7F;
      // This may turn code into a blank, so it must run before the blank test.
      if (mode == ColourMode::kMonochrome) attribute = MonochromeCell(code, attribute);
      const bool blank = kCp437ToUnicode[code] == U' ';
      // A blank shows only its background, so -1 leaves the foreground as it is; attribute 1Fh
      // gives 15 on 1.
      AppendPenChange(out, mode, pen, blank ? -1 : attribute & 0x0F, attribute >> 4, reset);
      reset = false;
      AppendGlyph(out, code);
    }
  }
  out += "\x1b[0m";
}

}  // namespace kvt8::kit
