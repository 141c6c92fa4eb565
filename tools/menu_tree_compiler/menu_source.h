// The menu tree as the source describes it, before packing: nested lists of
// entries with their texts, file names and the boxes that submenus open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt8::tools {

// The record kinds, numbered as the packed tree stores them.
enum class EntryKind : std::uint8_t { kSubmenu = 1, kExit = 2, kArticle = 3, kLabel = 4 };

// Where a box stands and in which colours (rows and columns from 0).
struct BoxPlacement {
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  std::uint8_t normal_attr = 0;
  std::uint8_t frame_attr = 0;
  std::uint8_t highlight_attr = 0;
};

struct MenuEntry {
  EntryKind kind = EntryKind::kLabel;
  std::string text;              // UTF-8 label text, before padding and the triangle
  std::string file_name;         // articles only
  BoxPlacement opens;            // submenus only: the box that this entry opens
  std::vector<MenuEntry> items;  // submenus only: the list that box shows
  int source_line = 0;
};

struct MenuSource {
  BoxPlacement main;
  std::vector<MenuEntry> items;
};

}  // namespace kvt8::tools
