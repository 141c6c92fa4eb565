#include "menu/menu_tree.h"

#include <cstring>

namespace kvt8::menu {

TreeRef MenuTree::LabelRef(TreeRef item) const {
  switch (static_cast<MenuItemKind>(Kind(item))) {
    case MenuItemKind::kSubmenu:
      return static_cast<TreeRef>(item + 10u);
    case MenuItemKind::kArticle:
      return Word(item + 3u);
    default:  // Exit and Label
      return static_cast<TreeRef>(item + 3u);
  }
}

std::uint8_t MenuTree::LabelLength(TreeRef item) const {
  // An 8-bit count, as the box measures are bytes; labels keep within 76.
  return static_cast<std::uint8_t>(std::strlen(Chars(LabelRef(item))));
}

std::span<const std::uint8_t> MenuTree::Label(TreeRef item) const {
  return bytes_.subspan(LabelRef(item), LabelLength(item));
}

TreeRef MenuTree::ItemAt(TreeRef list, std::uint8_t index) const {
  TreeRef item = list;
  for (std::uint8_t i = 0; i < index; ++i) item = Next(item);
  return item;
}

}  // namespace kvt8::menu
