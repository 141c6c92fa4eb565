// Everything the viewer shows: the frame picture, the article's title and writer
// in the header, the two line counters and the text window. Cells are written
// whole, straight into the text screen; lines are found only through the index.
#pragma once

#include <cstdint>
#include <span>

#include "screen/text_screen.h"
#include "viewer/line_index.h"
#include "viewer/viewer_layout.h"

namespace kvt8::viewer {

// Blanks that a TAB in the screen column `screen_column` (from 0 at the screen's
// left edge) stands for: 1 to 8, up to the next multiple of 8.
constexpr int TabWidth(int screen_column) { return 8 - screen_column % 8; }

// Room the frame picture leaves for the title and the writer's name; what runs
// longer is cut there, so the frame around the fields stays whole.
inline constexpr int kTitleFieldCells = 23;
inline constexpr int kWriterFieldCells = 20;

class ViewerDisplay {
 public:
  // Pre: everything passed outlives the display; the layout's text window lies
  // inside the screen.
  ViewerDisplay(screen::TextScreen& screen, screen::ScreenImageView frame,
                const ViewerLayout& layout, const ArticleLines& lines)
      : screen_(screen), frame_(frame), layout_(layout), lines_(lines) {}

  void DrawViewerFrame();
  // Sets FirstBodyLine to 0, or 3 when the title has a place, and draws line 2
  // from its 10th byte (11th after a ";") up to its CR or LF.
  void DrawTitleLine();
  // Adds 1 to FirstBodyLine when the writer has a place, and draws line 3 from its
  // 9th byte (10th after a ";"). Runs after DrawTitleLine.
  void DrawWriterLine();
  // LastLine - FirstBodyLine, left-aligned in 5 cells 6 columns right of the
  // current-line counter.
  void DrawTotalLines();
  // TopLine - FirstBodyLine, right-aligned in 5 cells.
  void DrawCurrentLine();
  // All rows of the text window, lines TopLine, TopLine + 1, ...
  void DrawTextWindow();

  std::uint16_t FirstBodyLine() const { return first_body_line_; }
  std::uint16_t TopLine() const { return top_line_; }
  void SetTopLine(std::uint16_t line) { top_line_ = line; }

 private:
  void DrawHeaderField(std::uint16_t line, int skip, std::uint8_t attribute, int row, int column,
                       int field_cells);
  void DrawCounter(int value, int column, bool right_aligned);

  screen::TextScreen& screen_;
  screen::ScreenImageView frame_;
  ViewerLayout layout_;
  ArticleLines lines_;
  std::uint16_t first_body_line_ = 0;
  std::uint16_t top_line_ = 0;
};

}  // namespace kvt8::viewer
