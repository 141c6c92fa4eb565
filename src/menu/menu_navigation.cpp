/*
 * Moves a highlight bar through a menu and opens or closes nested boxes. state_ holds the
 * selection both as an item index and as a screen offset, and the two must change together. For a
 * submenu item, OpenSubmenu pushes the parent's state and the covered cells onto frames_, and
 * CloseSubmenu pops them, newest first. OpenMainMenu has to run first, since moving and selecting
 * work on the state it fills.
 */
#include "menu/menu_navigation.h"

#include "screen/screen_ops.h"

namespace kvt8::menu {
namespace {
constexpr screen::ScreenOffset kCornerToLabel = 164;
}

void MenuNavigator::OpenMainMenu() { state_ = menu::OpenMainMenu(screen_, tree_); }

void MenuNavigator::ShowHighlight() { menu::ShowHighlight(screen_, state_); }

void MenuNavigator::MoveDown() {
  // The old bar is erased first because HideHighlight is given state_, which the next lines
  // change.
  HideHighlight(screen_, state_);
  if (state_.selected + 1 < state_.item_count) {
    ++state_.selected;
    state_.bar_offset = static_cast<screen::ScreenOffset>(state_.bar_offset + screen::kRowBytes);
  } else {
    // Wrap from the last item to the first.
    state_.bar_offset = static_cast<screen::ScreenOffset>(
        state_.bar_offset - (state_.item_count - 1) * screen::kRowBytes);
    state_.selected = 0;
  }
  menu::ShowHighlight(screen_, state_);
}

void MenuNavigator::MoveUp() {
  HideHighlight(screen_, state_);
  if (state_.selected > 0) {
    --state_.selected;
    state_.bar_offset = static_cast<screen::ScreenOffset>(state_.bar_offset - screen::kRowBytes);
  } else {
    // Wrap from the first item to the last.
    state_.selected = static_cast<std::uint8_t>(state_.item_count - 1);
    // With 5 items the bar moves down 4 rows, from index 0 to index 4; with one item it moves 0
    // rows and stays put.
    state_.bar_offset = static_cast<screen::ScreenOffset>(
        state_.bar_offset + (state_.item_count - 1) * screen::kRowBytes);
  }
  menu::ShowHighlight(screen_, state_);
}

TreeRef MenuNavigator::FindSelectedItem() const {
  return tree_.ItemAt(state_.list, state_.selected);
}

void MenuNavigator::SelectItem() {
  const TreeRef item = FindSelectedItem();
  switch (static_cast<MenuItemKind>(tree_.Kind(item))) {
    case MenuItemKind::kSubmenu:
      OpenSubmenu(item);
      break;
    case MenuItemKind::kExit:
      actions_.ExitSequence();  // does not return
      break;
    case MenuItemKind::kArticle:
      actions_.ViewArticle(tree_.FileName(item));
      break;
    default:  // a Label, or anything else: nothing to do
      break;
  }
}

void MenuNavigator::OpenSubmenu(TreeRef item) {
  const TreeRef sublist = tree_.Sublist(item);
  const BoxSize size = MeasureMenu(tree_, sublist);
  // The parent's bar stays shown: it marks the item that opened this box.
  SubmenuFrame& frame = frames_.emplace_back();
  frame.parent_state = state_;

  state_.list = sublist;
  state_.box_offset = screen::OffsetOf(tree_.SubmenuRow(item), tree_.SubmenuColumn(item));
  state_.normal_attr = tree_.SubmenuNormalAttr(item);
  state_.frame_attr = tree_.SubmenuFrameAttr(item);
  state_.highlight_attr = tree_.SubmenuHighlightAttr(item);
  state_.bar_offset = static_cast<screen::ScreenOffset>(state_.box_offset + kCornerToLabel);
  state_.selected = 0;
  // The box size is not stored: CloseSubmenu works it out again from these two fields, so the 4
  // and the 2 must match those there. A 24 by 7 box gives a bar width of 20 and 5 items.
  state_.bar_width = static_cast<std::uint8_t>(size.width - 4);
  state_.item_count = static_cast<std::uint8_t>(size.height - 2);

  frame.saved_cells.resize(std::size_t{size.width} * size.height * 2);
  // Must come before DrawMenuBox, which draws over these cells.
  screen::SaveRect(screen_, state_.box_offset, size.width, size.height, frame.saved_cells);
  const screen::ScreenOffset first_label =
      DrawMenuBox(screen_, state_, state_.box_offset, size.width, size.height);
  DrawMenuLabels(screen_, state_, tree_, state_.list, first_label);
  menu::ShowHighlight(screen_, state_);
}

void MenuNavigator::CloseSubmenu() {
  if (frames_.empty()) return;  // the main menu cannot be closed
  // Position and size are taken before state_ goes back to the parent's, which describes a
  // different box.
  const screen::ScreenOffset box = state_.box_offset;
  const auto width = static_cast<std::uint8_t>(state_.bar_width + 4);
  const auto height = static_cast<std::uint8_t>(state_.item_count + 2);
  state_ = frames_.back().parent_state;
  screen::RestoreRect(screen_, box, width, height, frames_.back().saved_cells);
  frames_.pop_back();
}

}  // namespace kvt8::menu
