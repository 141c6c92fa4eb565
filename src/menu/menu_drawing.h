// Drawing menus into the text screen: framed boxes with one label per row, and the
// highlight bar on the selected label, shown and hidden by painting attributes.
#pragma once

#include <cstdint>

#include "menu/menu_tree.h"
#include "screen/text_screen.h"

namespace kvt8::menu {

// The menu now taking the keys: always the innermost open box.
struct MenuState {
  std::uint8_t normal_attr = 0;
  std::uint8_t frame_attr = 0;
  std::uint8_t highlight_attr = 0;
  std::uint8_t bar_width = 0;   // widest label length: box width - 4
  std::uint8_t item_count = 0;  // box height - 2
  std::uint8_t selected = 0;
  TreeRef list = 0;
  screen::ScreenOffset bar_offset = 0;  // box_offset + 164 + 160 * selected
  screen::ScreenOffset box_offset = 0;

  friend bool operator==(const MenuState&, const MenuState&) = default;
};

struct BoxSize {
  std::uint8_t width = 0;   // widest label + 4
  std::uint8_t height = 0;  // items + 2
};

BoxSize MeasureMenu(const MenuTree& tree, TreeRef list);

// Frame and blank interior in the state's attributes; returns the first label cell.
screen::ScreenOffset DrawMenuBox(screen::TextScreen& screen, const MenuState& state,
                                 screen::ScreenOffset box_offset, std::uint8_t width,
                                 std::uint8_t height);
// Label i from first_label + 160 * i, only the label's own characters.
void DrawMenuLabels(screen::TextScreen& screen, const MenuState& state, const MenuTree& tree,
                    TreeRef list, screen::ScreenOffset first_label);
void ShowHighlight(screen::TextScreen& screen, const MenuState& state);
void HideHighlight(screen::TextScreen& screen, const MenuState& state);

// Loads the main menu's state from the tree's header and draws its box and labels,
// without the highlight.
MenuState OpenMainMenu(screen::TextScreen& screen, const MenuTree& tree);

}  // namespace kvt8::menu
