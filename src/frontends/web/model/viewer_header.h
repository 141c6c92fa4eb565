// The article viewer as the page's narrator reads it: whether a screen shows the
// viewer's frame, what its header says (the article's title, its writer and the two
// line counters, at the places the compiled-in layout gives them), and which rows
// are the text window. The program tells nobody that an article is open; the frame's
// own header row, with its labels where the frame has them, is what shows it.
//
// Pure, one thread. Text comes out as code page 437 bytes, without outer blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/shipped_data.h"
#include "screen/text_screen.h"

namespace kvt8::web {

struct HeaderFields {
  std::string title;
  std::string writer;
  std::string line;   // the current-line counter
  std::string lines;  // the total-lines counter
};

class ViewerHeader {
 public:
  // From the viewer's frame picture and its layout record.
  static ViewerHeader FromData(const data::ProgramData& data);

  // The header's fields on `screen`, or nullopt when the frame's header row is not
  // on it (every cell the frame has a character in holds that character).
  std::optional<HeaderFields> Read(const screen::TextScreen& screen) const;

  // The text window's first and last rows, from 0.
  int WindowTop() const { return window_top_; }
  int WindowBottom() const { return window_bottom_; }

 private:
  // The cells from `column` up to the next one the frame has a character in (a
  // field's room ends where the frame's next label or corner begins).
  std::string Field(const screen::TextScreen& screen, int column) const;

  std::uint8_t frame_row_[screen::kColumns] = {};  // the frame's header row, characters
  int row_ = -1;                                   // -1: no header to read
  int title_column_ = -1, writer_column_ = -1, counter_column_ = -1;
  int window_top_ = 0, window_bottom_ = screen::kRows - 1;
};

}  // namespace kvt8::web
