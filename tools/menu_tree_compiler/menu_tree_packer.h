// Packs a menu source into the reader's tree: the 5-byte header, the main list,
// then every other list in the order they are first opened; references are
// 16-bit little-endian offsets from the first byte. Applies the label rule (text,
// blanks up to the list's longest text + 1, then the triangle 10h) and refuses a
// tree whose boxes would not fit the 80x25 screen.
#pragma once

#include <cstdint>
#include <vector>

#include "menu_source.h"

namespace kvt8::tools {

// Throws SourceError naming the entry at fault.
std::vector<std::uint8_t> PackMenuTree(const MenuSource& source);

}  // namespace kvt8::tools
