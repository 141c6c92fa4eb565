#include "frontends/web/model/menu_taps.h"

#include <algorithm>
#include <optional>

#include "menu/menu_drawing.h"

namespace kvt8::web {
namespace {

constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9,
                       kSide = 0xB3;

// What the tree says of one menu: its box's place and colours, and its list.
struct MenuSpec {
  int row = 0;
  int column = 0;
  std::uint8_t frame_attr = 0;
  std::uint8_t highlight_attr = 0;
  menu::TreeRef list = 0;
};

bool CellIs(const screen::TextScreen& screen, int row, int column, std::uint8_t character,
            std::uint8_t attribute) {
  return screen.CharacterAt(row, column) == character &&
         screen.AttributeAt(row, column) == attribute;
}

// The menu's box as it stands on the screen, with the item under its bar; nullopt
// when the box is not there.
std::optional<OpenMenu> StandingBox(const menu::MenuTree& tree, const screen::TextScreen& screen,
                                    const MenuSpec& spec) {
  const menu::BoxSize size = menu::MeasureMenu(tree, spec.list);
  OpenMenu box{spec.row, spec.column, size.width, size.height, size.height - 2, 0};
  // The tree is trusted, but a box off the screen would be read past its end.
  if (box.item_count < 1 || box.width < 5 || box.row < 0 || box.column < 0 ||
      box.row + box.height > screen::kRows || box.column + box.width > screen::kColumns) {
    return std::nullopt;
  }
  const int bottom = box.row + box.height - 1, right = box.column + box.width - 1;
  if (!CellIs(screen, box.row, box.column, kTopLeft, spec.frame_attr) ||
      !CellIs(screen, box.row, right, kTopRight, spec.frame_attr) ||
      !CellIs(screen, bottom, box.column, kBottomLeft, spec.frame_attr) ||
      !CellIs(screen, bottom, right, kBottomRight, spec.frame_attr)) {
    return std::nullopt;
  }
  int bars = 0;
  for (int item = 0; item < box.item_count; ++item) {
    const int row = box.row + 1 + item;
    if (!CellIs(screen, row, box.column, kSide, spec.frame_attr) ||
        !CellIs(screen, row, right, kSide, spec.frame_attr)) {
      return std::nullopt;
    }
    // The bar covers box columns 2 to width - 3.
    if (screen.AttributeAt(row, box.column + 2) == spec.highlight_attr &&
        screen.AttributeAt(row, right - 2) == spec.highlight_attr) {
      box.selected = item;
      ++bars;
    }
  }
  if (bars != 1) return std::nullopt;
  return box;
}

// The item of `box` that a tap on its row stands for (frame rows for the nearest).
int ItemOnRow(const OpenMenu& box, int row) {
  return std::clamp(row - box.row - 1, 0, box.item_count - 1);
}

bool Inside(const OpenMenu& box, int row, int column) {
  return row >= box.row && row < box.row + box.height && column >= box.column &&
         column < box.column + box.width;
}

}  // namespace

std::vector<OpenMenu> FindOpenMenus(const menu::MenuTree& tree, const screen::TextScreen& screen) {
  std::vector<OpenMenu> open;
  MenuSpec spec{tree.HeaderRow(), tree.HeaderColumn(), tree.HeaderFrameAttr(),
                tree.HeaderHighlightAttr(), menu::kMainListRef};
  // The tree has no cycles and is a few levels deep; the bound only keeps a damaged
  // one from looping for ever.
  constexpr int kMaxDepth = 8;
  while (static_cast<int>(open.size()) <= kMaxDepth) {
    const std::optional<OpenMenu> box = StandingBox(tree, screen, spec);
    if (!box) break;
    open.push_back(*box);
    const menu::TreeRef item = tree.ItemAt(spec.list, static_cast<std::uint8_t>(box->selected));
    if (tree.Kind(item) != static_cast<std::uint8_t>(menu::MenuItemKind::kSubmenu)) break;
    spec = {tree.SubmenuRow(item), tree.SubmenuColumn(item), tree.SubmenuFrameAttr(item),
            tree.SubmenuHighlightAttr(item), tree.Sublist(item)};
  }
  return open;
}

std::vector<std::string_view> KeysForTap(std::span<const OpenMenu> open, int row, int column) {
  std::vector<std::string_view> keys;
  if (open.empty()) return keys;
  const int innermost = static_cast<int>(open.size()) - 1;
  int level = innermost;
  while (level >= 0 && !Inside(open[static_cast<std::size_t>(level)], row, column)) --level;
  if (level < 0) {
    if (innermost > 0) keys.push_back("Escape");
    return keys;
  }
  const OpenMenu& box = open[static_cast<std::size_t>(level)];
  const int item = ItemOnRow(box, row);
  if (level < innermost && item == box.selected) {
    // Its submenu is open already: close only what lies inside that.
    keys.insert(keys.end(), static_cast<std::size_t>(innermost - level - 1), "Escape");
    return keys;
  }
  keys.insert(keys.end(), static_cast<std::size_t>(innermost - level), "Escape");
  const int down = (item - box.selected + box.item_count) % box.item_count;
  const int up = box.item_count - down;
  if (down <= up) {
    keys.insert(keys.end(), static_cast<std::size_t>(down), "ArrowDown");
  } else {
    keys.insert(keys.end(), static_cast<std::size_t>(up), "ArrowUp");
  }
  keys.push_back("Enter");
  return keys;
}

}  // namespace kvt8::web
