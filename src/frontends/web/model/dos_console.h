// The text screen once the program has handed the display back: what DOS shows
// when a program prints through its string output after setting text mode 3.
// Characters go to the cursor and move it on; CR goes to the row's start, LF to
// the next row, BS one column back, a tab to the next multiple of eight, BEL
// prints nothing; the row wraps at column 80 and the screen scrolls up at the
// bottom, the new row blank in 07h. The attribute of a printed cell is left as
// the mode set made it (07h).
//
// Pure, one thread.
#pragma once

#include <cstdint>
#include <span>

#include "screen/text_screen.h"

namespace kvt8::web {

struct CursorPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

class DosConsole {
 public:
  // Mode 3: every cell 20h in 07h, the cursor at the top-left corner.
  void Clear();
  void Print(std::span<const std::uint8_t> bytes);

  const screen::TextScreen& Screen() const { return screen_; }
  CursorPosition Cursor() const { return cursor_; }

 private:
  void Put(std::uint8_t character);
  void LineFeed();

  screen::TextScreen screen_{};
  CursorPosition cursor_;
};

}  // namespace kvt8::web
