// Lays out small menu trees in the packed record form, for tests that need a tree
// other than the shipped one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt8::testing {

struct TestItem {
  std::uint8_t kind = 4;  // Label
  std::string label;
  std::string file_name;  // Article
  int sublist = -1;       // Submenu: index of the list it opens
  std::uint8_t row = 0, col = 0, normal = 0x1B, frame = 0x13, highlight = 0x4F;
  bool label_in_pool = false;  // Article: label stored away from its file name
};

struct TestList {
  std::vector<TestItem> items;
  std::uint8_t end_kind = 0;  // the kind byte of the record that ends the list
};

// Header (row, column, attributes), then lists[0] as the main list, then the rest.
inline std::vector<std::uint8_t> BuildMenuTree(std::uint8_t row, std::uint8_t col,
                                               std::uint8_t normal, std::uint8_t frame,
                                               std::uint8_t highlight,
                                               const std::vector<TestList>& lists) {
  auto item_size = [](const TestItem& item) -> std::size_t {
    switch (item.kind) {
      case 1:
        return 10 + item.label.size() + 1;
      case 3:
        return 5 + item.file_name.size() + 1 + (item.label_in_pool ? 0 : item.label.size() + 1);
      default:
        return 3 + item.label.size() + 1;
    }
  };
  std::vector<std::size_t> list_at;
  std::size_t at = 5;
  for (const TestList& list : lists) {
    list_at.push_back(at);
    for (const TestItem& item : list.items) at += item_size(item);
    at += 2;  // end record and its spare zero
  }
  std::size_t pool_at = at;

  std::vector<std::uint8_t> bytes{row, col, normal, frame, highlight};
  auto word = [&](std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  auto text = [&](const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
  };
  std::vector<std::string> pool;
  for (std::size_t l = 0; l < lists.size(); ++l) {
    std::size_t next = list_at[l];
    for (const TestItem& item : lists[l].items) {
      next += item_size(item);
      bytes.push_back(item.kind);
      word(next);
      if (item.kind == 1) {
        word(list_at[static_cast<std::size_t>(item.sublist)]);
        bytes.insert(bytes.end(), {item.row, item.col, item.normal, item.frame, item.highlight});
        text(item.label);
      } else if (item.kind == 3) {
        const std::size_t label_at =
            item.label_in_pool ? pool_at : bytes.size() + 2 + item.file_name.size() + 1;
        word(label_at);
        text(item.file_name);
        if (item.label_in_pool) {
          pool.push_back(item.label);
          pool_at += item.label.size() + 1;
        } else {
          text(item.label);
        }
      } else {
        text(item.label);
      }
    }
    bytes.push_back(lists[l].end_kind);
    bytes.push_back(0);
  }
  for (const std::string& s : pool) text(s);
  return bytes;
}

}  // namespace kvt8::testing
