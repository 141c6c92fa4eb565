// Taps on the menus: which menu boxes are open, read from the text screen and the
// compiled-in menu tree, and which keys a PC user would press to do what a tap on a
// cell asks for. The program itself is never asked: the page knows only what it
// shows.
//
// A box counts as standing on the screen when its four corners and side lines are
// there in its frame colour and its bar shows, in its highlight colour, on exactly
// one item. The main menu is open when its box stands; a submenu is open when the
// item under its parent's bar opens it and its box stands. No other box can be
// there: a closed submenu's cells are put back as they were, and the keys act only
// on the innermost box.
//
// Pure, one thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "menu/menu_tree.h"
#include "screen/text_screen.h"

namespace kvt8::web {

// One open menu box in screen cells.
struct OpenMenu {
  int row = 0;  // the box's top-left corner
  int column = 0;
  int width = 0;  // in cells, the frame included
  int height = 0;
  int item_count = 0;  // height - 2: one item a row inside the frame
  int selected = 0;    // the item under the bar, from 0
  friend bool operator==(const OpenMenu&, const OpenMenu&) = default;
};

// The open menus on `screen`, the main menu first and the innermost last; empty
// when the main menu does not show (an article, the logo of the exit, the credits).
std::vector<OpenMenu> FindOpenMenus(const menu::MenuTree& tree, const screen::TextScreen& screen);

// The keys, as KeyboardEvent codes, for a tap on cell (row, column):
// - in a box of the innermost menu: Up or Down to the item on that row (the shorter
//   way round, as the bar wraps), then Enter, which opens it;
// - in a box further out: first Esc for each menu inside it, then the same; on the
//   item whose submenu is open, only the Esc for the menus inside that submenu;
// - outside every box: Esc, which closes the innermost submenu (nothing when only the
//   main menu is open).
// A tap on a box's top or bottom frame counts for its first or last item, one on its
// side lines for the item on that row. Nothing when no menu is open.
std::vector<std::string_view> KeysForTap(std::span<const OpenMenu> open, int row, int column);

}  // namespace kvt8::web
