/*
 * Draws a framed menu and its highlight bar straight into the text screen's cells, at byte offsets
 * with two bytes to a cell. The list is measured first, and that size drives the frame, the bar's
 * width and the item count. The frame goes down before the labels, because its blank interior
 * clears the cells that the labels then partly overwrite. Nothing here keeps state between calls:
 * position and colours travel in the MenuState.
 */
#include "menu/menu_drawing.h"

#include "screen/screen_ops.h"

namespace kvt8::menu {
namespace {

// Single-line box characters of the PC character set.
constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9,
                       kHorizontal = 0xC4, kVertical = 0xB3;
constexpr std::uint8_t kBlank = 0x20;
// One row down and two columns right: from a box's corner to its first label.
constexpr screen::ScreenOffset kCornerToLabel = 164;

// Needs a width of at least 2, so that the two edges have cells of their own. With width 10, the
// fill takes columns 1 to 8 and the right edge lands at byte 18.
void DrawRow(screen::TextScreen& screen, screen::ScreenOffset at, std::uint8_t width,
             std::uint8_t left, std::uint8_t fill, std::uint8_t right, std::uint8_t edge_attr,
             std::uint8_t fill_attr) {
  screen.WriteCell(at, left, edge_attr);
  for (unsigned c = 1; c + 1 < width; ++c) {
    screen.WriteCell(static_cast<screen::ScreenOffset>(at + 2 * c), fill, fill_attr);
  }
  screen.WriteCell(static_cast<screen::ScreenOffset>(at + 2 * (width - 1u)), right, edge_attr);
}

}  // namespace

BoxSize MeasureMenu(const MenuTree& tree, TreeRef list) {
  std::uint8_t widest = 0;
  std::uint8_t count = 0;
  for (TreeRef item = list; tree.IsItem(item); item = tree.Next(item)) {
    ++count;
    const std::uint8_t length = tree.LabelLength(item);
    if (length > widest) widest = length;
  }
  // The 4 extra columns are a border and a blank on each side, the 2 extra rows the top and bottom
  // borders. Labels of 5 and 9 characters give a box 13 wide and 4 high; an empty list gives 4 by
  // 2.
  return {static_cast<std::uint8_t>(widest + 4), static_cast<std::uint8_t>(count + 2)};
}

screen::ScreenOffset DrawMenuBox(screen::TextScreen& screen, const MenuState& state,
                                 screen::ScreenOffset box_offset, std::uint8_t width,
                                 std::uint8_t height) {
  screen::ScreenOffset row = box_offset;
  DrawRow(screen, row, width, kTopLeft, kHorizontal, kTopRight, state.frame_attr, state.frame_attr);
  for (unsigned r = 1; r + 1 < height; ++r) {
    row = static_cast<screen::ScreenOffset>(row + screen::kRowBytes);
    DrawRow(screen, row, width, kVertical, kBlank, kVertical, state.frame_attr, state.normal_attr);
  }
  // The loop leaves row on the last interior line, or on the top border when height is 2, so one
  // more step reaches the bottom border.
  row = static_cast<screen::ScreenOffset>(row + screen::kRowBytes);
  DrawRow(screen, row, width, kBottomLeft, kHorizontal, kBottomRight, state.frame_attr,
          state.frame_attr);
  return static_cast<screen::ScreenOffset>(box_offset + kCornerToLabel);
}

void DrawMenuLabels(screen::TextScreen& screen, const MenuState& state, const MenuTree& tree,
                    TreeRef list, screen::ScreenOffset first_label) {
  screen::ScreenOffset row = first_label;
  for (TreeRef item = list; tree.IsItem(item); item = tree.Next(item)) {
    screen::ScreenOffset cell = row;
    for (std::uint8_t character : tree.Label(item)) {
      screen.WriteCell(cell, character, state.normal_attr);
      cell = static_cast<screen::ScreenOffset>(cell + 2);
    }
    row = static_cast<screen::ScreenOffset>(row + screen::kRowBytes);
  }
}

void ShowHighlight(screen::TextScreen& screen, const MenuState& state) {
  screen::PaintAttributes(screen, state.bar_offset, state.bar_width, state.highlight_attr);
}

// Repaints the cells at the current bar_offset, so it has to run before the selection moves that
// offset.
void HideHighlight(screen::TextScreen& screen, const MenuState& state) {
  screen::PaintAttributes(screen, state.bar_offset, state.bar_width, state.normal_attr);
}

MenuState OpenMainMenu(screen::TextScreen& screen, const MenuTree& tree) {
  MenuState state;
  state.box_offset = screen::OffsetOf(tree.HeaderRow(), tree.HeaderColumn());
  state.normal_attr = tree.HeaderNormalAttr();
  state.frame_attr = tree.HeaderFrameAttr();
  state.highlight_attr = tree.HeaderHighlightAttr();
  state.selected = 0;
  // No row term is needed while selected is 0; this is the same cell that DrawMenuBox returns for
  // the first label.
  state.bar_offset = static_cast<screen::ScreenOffset>(state.box_offset + kCornerToLabel);
  state.list = kMainListRef;
  const BoxSize size = MeasureMenu(tree, state.list);
  state.bar_width = static_cast<std::uint8_t>(size.width - 4);
  state.item_count = static_cast<std::uint8_t>(size.height - 2);
  const screen::ScreenOffset first_label =
      DrawMenuBox(screen, state, state.box_offset, size.width, size.height);
  DrawMenuLabels(screen, state, tree, state.list, first_label);
  return state;
}

}  // namespace kvt8::menu
