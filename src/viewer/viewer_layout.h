// Where the viewer draws and in which colours: the 14-byte layout record compiled
// into the program. Rows and columns count from 1; for the title, the writer and
// the counters, row and column both 0 mean that the item is not drawn.
#pragma once

#include <cstdint>
#include <span>

#include "screen/text_screen.h"

namespace kvt8::viewer {

struct ViewerLayout {
  std::uint8_t body_attr = 0;     // every cell of the text window
  std::uint8_t title_attr = 0;    // title: capitals with bit 3 set, the rest without
  std::uint8_t writer_attr = 0;   // writer's name, the same way
  std::uint8_t counter_attr = 0;  // both line counters
  std::uint8_t window_top = 0;
  std::uint8_t window_left = 0;
  std::uint8_t window_bottom = 0;
  std::uint8_t window_right = 0;
  std::uint8_t title_row = 0;
  std::uint8_t title_col = 0;
  std::uint8_t writer_row = 0;
  std::uint8_t writer_col = 0;
  std::uint8_t counter_row = 0;
  std::uint8_t counter_col = 0;  // the total counter starts 6 columns further right

  // The fields in record order.
  static ViewerLayout FromBytes(std::span<const std::uint8_t, 14> bytes);

  // Rows and cells of the text window, as 16-bit values.
  std::uint16_t WindowHeight() const {
    return static_cast<std::uint16_t>(window_bottom - window_top + 1);
  }
  std::uint16_t WindowWidth() const {
    return static_cast<std::uint16_t>(window_right - window_left + 1);
  }
};

// The cell at 1-based `row` and `column`: (row - 1) * 160 + (column - 1) * 2.
constexpr screen::ScreenOffset LayoutOffset(int row, int column) {
  return static_cast<screen::ScreenOffset>((row - 1) * 160 + (column - 1) * 2);
}

}  // namespace kvt8::viewer
