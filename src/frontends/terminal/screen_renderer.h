// Turns the program's text screen into terminal output, sending only what differs
// from what the terminal already shows: changed cells, cursor moves between them and
// colour changes as differences from the last colours sent. Pure: it appends bytes
// to a string and does no I/O, so tests can feed its output to a terminal emulator.
//
// What it writes assumes a terminal in the state TerminalSession sets up (autowrap
// off, UTF-8); the 80x25 screen is drawn at the terminal's top-left corner.
#pragma once

#include <string>

#include "frontends/terminal/palette.h"
#include "screen/text_screen.h"

namespace kvt8::terminal {

class ScreenRenderer {
 public:
  explicit ScreenRenderer(ColourMode mode) : mode_(mode) {}

  // Forgets what the terminal shows (after a resize, a notice, a resume): the next
  // Render clears the terminal and draws every cell.
  void Invalidate();

  // Appends to `out` the bytes that make the terminal show `wanted`, and from then
  // on takes `wanted` as shown. Appends nothing when the terminal already shows it.
  void Render(const screen::TextScreen& wanted, std::string& out);

  // True when the terminal shows `screen` once everything rendered has arrived.
  bool Shows(const screen::TextScreen& screen) const { return valid_ && shown_ == screen; }

 private:
  void MoveTo(int row, int column, const screen::TextScreen& wanted, std::string& out);
  void SetAttribute(std::uint8_t attribute, std::string& out);
  // The colours an attribute shows: blink (bit 7) is never used and shows nothing.
  static std::uint8_t Visible(std::uint8_t attribute) { return attribute & 0x7F; }

  ColourMode mode_;
  screen::TextScreen shown_{};
  bool valid_ = false;
  int cursor_row_ = -1;  // -1: unknown, the next cell needs an absolute move
  int cursor_column_ = -1;
  int attribute_ = -1;  // the colours last sent, -1 when unknown
};

}  // namespace kvt8::terminal
