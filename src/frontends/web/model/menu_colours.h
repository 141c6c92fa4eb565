// The attributes the menus paint their highlight bar in, read from the compiled-in
// menu tree: the main menu's and every submenu's, each once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kvt8::web {

std::vector<std::uint8_t> MenuHighlightAttributes(std::span<const std::uint8_t> menu_tree);

}  // namespace kvt8::web
