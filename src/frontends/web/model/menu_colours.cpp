/*
 * Walks the menu tree depth first and gathers the highlight attributes in the order they are met,
 * the header's first. The result therefore holds at least one attribute.
 */
#include "frontends/web/model/menu_colours.h"

#include <algorithm>

#include "menu/menu_tree.h"

namespace kvt8::web {
namespace {

// A linear search keeps the order of first sight, which sorting would lose.
void AddOnce(std::vector<std::uint8_t>& attributes, std::uint8_t attribute) {
  if (std::find(attributes.begin(), attributes.end(), attribute) == attributes.end()) {
    attributes.push_back(attribute);
  }
}

void CollectFrom(const menu::MenuTree& tree, menu::TreeRef list, int depth,
                 std::vector<std::uint8_t>& attributes) {
  // The tree is compiled in and finite; the bound only keeps a damaged one from
  // looping for ever.
  constexpr int kMaxDepth = 8;
  // The main list is depth 0, so lists down to depth 8 are read and anything deeper is left out.
  if (depth > kMaxDepth) return;
  for (menu::TreeRef item = list; tree.IsItem(item); item = tree.Next(item)) {
    // Only submenu items lead to another list, so other kinds are passed over before their submenu
    // fields are read.
    if (tree.Kind(item) != static_cast<std::uint8_t>(menu::MenuItemKind::kSubmenu)) continue;
    AddOnce(attributes, tree.SubmenuHighlightAttr(item));
    CollectFrom(tree, tree.Sublist(item), depth + 1, attributes);
  }
}

}  // namespace

std::vector<std::uint8_t> MenuHighlightAttributes(std::span<const std::uint8_t> menu_tree) {
  const menu::MenuTree tree(menu_tree);
  std::vector<std::uint8_t> attributes{tree.HeaderHighlightAttr()};
  CollectFrom(tree, menu::kMainListRef, 0, attributes);
  return attributes;
}

}  // namespace kvt8::web
