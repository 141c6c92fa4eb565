// Moving the highlight, choosing items, and opening and closing cascading submenus
// that save the cells beneath them and put them back on closing.
#pragma once

#include <cstdint>
#include <vector>

#include "menu/menu_drawing.h"
#include "menu/menu_tree.h"
#include "screen/text_screen.h"

namespace kvt8::menu {

// What choosing an Article or an Exit item does.
class MenuActions {
 public:
  virtual void ViewArticle(const char* file_name) = 0;
  [[noreturn]] virtual void ExitSequence() = 0;

 protected:
  ~MenuActions() = default;
};

// One open submenu: its parent's state, and the cells under its box.
struct SubmenuFrame {
  MenuState parent_state;
  std::vector<std::uint8_t> saved_cells;
};

class MenuNavigator {
 public:
  // Pre: screen, tree bytes and actions outlive the navigator.
  MenuNavigator(screen::TextScreen& screen, MenuTree tree, MenuActions& actions)
      : screen_(screen), tree_(tree), actions_(actions) {}

  // Draws the main menu (without the highlight) and makes it the current menu.
  void OpenMainMenu();
  void ShowHighlight();

  void MoveUp();
  void MoveDown();
  void SelectItem();
  void CloseSubmenu();

  TreeRef FindSelectedItem() const;

  const MenuState& State() const { return state_; }
  std::uint8_t Depth() const { return static_cast<std::uint8_t>(frames_.size()); }

 private:
  void OpenSubmenu(TreeRef item);

  screen::TextScreen& screen_;
  MenuTree tree_;
  MenuActions& actions_;
  MenuState state_;
  std::vector<SubmenuFrame> frames_;
};

}  // namespace kvt8::menu
