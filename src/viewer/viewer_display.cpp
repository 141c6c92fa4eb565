/*
 * Paints the parts of the viewer into text screen cells at the places the layout record gives.
 * Drawing the title resets the first body line and drawing the writer adds to it, so they run in
 * that order and before the counters, which show differences from that line. Header fields and
 * window rows fetch their text by line number and stop at CR or LF, since a looked-up line runs on
 * to the end of the text.
 */
#include "viewer/viewer_display.h"

#include <algorithm>
#include <array>

#include "screen/screen_ops.h"

namespace kvt8::viewer {
namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::uint8_t kBright = 0x08;
constexpr int kCounterCells = 5;
constexpr int kTotalCounterShift = 6;

bool IsCapital(std::uint8_t byte) { return byte >= 'A' && byte <= 'Z'; }

bool Placed(int row, int column) { return row != 0 || column != 0; }

// The 5 cells of a counter. Lines before the first body line show as a minus sign
// and their distance (-1 to -4 with the shipped header); a value that would not
// fit in 5 cells that way shows as its 16-bit wrap.
std::array<std::uint8_t, kCounterCells> CounterCells(int value, bool right_aligned) {
  // Four digits and the sign just fill the 5 cells, hence the limit: -9999 keeps its sign, while
  // -10000 shows as 55536.
  const bool negative = value < 0 && value >= -9999;
  unsigned magnitude =
      negative ? static_cast<unsigned>(-value) : static_cast<unsigned>(value) & 0xFFFFu;
  std::array<std::uint8_t, kCounterCells + 1> digits{};
  int count = 0;
  // Runs at least once, so that 0 still yields a digit.
  do {
    digits[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[static_cast<std::size_t>(count++)] = '-';

  std::array<std::uint8_t, kCounterCells> cells{};
  cells.fill(kBlank);
  const int first = right_aligned ? kCounterCells - count : 0;
  for (int i = 0; i < count; ++i) {
    // The digits were stored lowest first with the sign last, so they are read backwards: -12 is
    // held as "2", "1", "-" and, right-aligned, starts at cell 2.
    cells[static_cast<std::size_t>(first + i)] = digits[static_cast<std::size_t>(count - 1 - i)];
  }
  return cells;
}

}  // namespace

void ViewerDisplay::DrawViewerFrame() { screen::ShowImage(screen_, frame_); }

void ViewerDisplay::DrawTitleLine() {
  // Starting from 0 keeps repeated header drawing from adding up the writer's 1 again and again.
  first_body_line_ = 0;
  if (!Placed(layout_.title_row, layout_.title_col)) return;
  first_body_line_ = 3;
  DrawHeaderField(2, 9, layout_.title_attr, layout_.title_row, layout_.title_col, kTitleFieldCells);
}

void ViewerDisplay::DrawWriterLine() {
  if (!Placed(layout_.writer_row, layout_.writer_col)) return;
  first_body_line_ = static_cast<std::uint16_t>(first_body_line_ + 1);
  DrawHeaderField(3, 8, layout_.writer_attr, layout_.writer_row, layout_.writer_col,
                  kWriterFieldCells);
}

void ViewerDisplay::DrawHeaderField(std::uint16_t line, int skip, std::uint8_t attribute, int row,
                                    int column, int field_cells) {
  const auto text = lines_.LookupLine(line);
  if (!text || row < 1 || row > screen::kRows || column < 1 || column > screen::kColumns) {
    return;
  }
  const std::span<const std::uint8_t> bytes = *text;
  // A line too short for its label shows no field: the skip stops at the line's
  // end instead of running on into the next line.
  std::size_t at = 0;
  for (; at < static_cast<std::size_t>(skip); ++at) {
    if (bytes[at] == kCr || bytes[at] == kLf) return;
  }
  if (bytes[at] == ';') ++at;

  // Clips at the right edge of the screen too, or the cells would run on into the next row: at
  // column 70 of 80, 11 cells are left of a 23-cell field.
  const int cells = std::min(field_cells, screen::kColumns - (column - 1));
  screen::ScreenOffset offset = LayoutOffset(row, column);
  for (int drawn = 0; drawn < cells; ++drawn, ++at) {
    const std::uint8_t byte = bytes[at];
    if (byte == kCr || byte == kLf) break;
    // Bit 3 is forced both ways, whatever the layout holds: with attribute 1Fh, "A" gets 1Fh and
    // "a" gets 17h.
    const auto shade = IsCapital(byte) ? static_cast<std::uint8_t>(attribute | kBright)
                                       : static_cast<std::uint8_t>(attribute & ~kBright);
    screen_.WriteCell(offset, byte, shade);
    offset = static_cast<screen::ScreenOffset>(offset + 2);
  }
}

void ViewerDisplay::DrawTotalLines() {
  if (!Placed(layout_.counter_row, layout_.counter_col)) return;
  DrawCounter(int{lines_.LastLine()} - int{first_body_line_},
              layout_.counter_col + kTotalCounterShift, false);
}

void ViewerDisplay::DrawCurrentLine() {
  if (!Placed(layout_.counter_row, layout_.counter_col)) return;
  DrawCounter(int{top_line_} - int{first_body_line_}, layout_.counter_col, true);
}

void ViewerDisplay::DrawCounter(int value, int column, bool right_aligned) {
  const int row = layout_.counter_row;
  if (row < 1 || row > screen::kRows) return;
  const auto cells = CounterCells(value, right_aligned);
  for (int i = 0; i < kCounterCells; ++i) {
    const int cell_column = column + i;
    // Skips just the cells off the screen, so a counter that straddles an edge still shows the
    // rest.
    if (cell_column < 1 || cell_column > screen::kColumns) continue;
    screen_.WriteCell(LayoutOffset(row, cell_column), cells[static_cast<std::size_t>(i)],
                      layout_.counter_attr);
  }
}

void ViewerDisplay::DrawTextWindow() {
  const std::uint16_t height = layout_.WindowHeight();
  const int width = layout_.WindowWidth();
  const std::uint8_t attribute = layout_.body_attr;
  for (std::uint16_t r = 0; r < height; ++r) {
    std::uint8_t* cell = &screen_[LayoutOffset(layout_.window_top + r, layout_.window_left)];
    const auto put = [&](std::uint8_t character) {
      cell[0] = character;
      cell[1] = attribute;
      cell += 2;
    };
    int left = width;
    // TAB stops count from the screen's edge, not the window's: with window_left 2, a TAB at the
    // start of a line gives 7 blanks.
    int column = layout_.window_left - 1;  // on the screen, from 0
    if (const auto line = lines_.LookupLine(static_cast<std::uint16_t>(top_line_ + r))) {
      // The line holds its LF, so the scan ends inside the text.
      for (const std::uint8_t byte : *line) {
        if (left == 0 || byte == kCr || byte == kLf) break;
        if (byte == kTab) {
          const int blanks = TabWidth(column);
          // A TAB that does not fit ends the row's text. In a window over columns 2 to 79, a TAB
          // at screen column 72 needs 8 blanks with 7 cells left.
          if (blanks > left) break;
          for (int i = 0; i < blanks; ++i) put(kBlank);
          left -= blanks;
          column += blanks;
          continue;
        }
        put(byte);
        --left;
        ++column;
      }
    }
    // Also blanks whole rows past the last line, which wipes what the previous redraw left there.
    for (; left > 0; --left) put(kBlank);
  }
}

}  // namespace kvt8::viewer
