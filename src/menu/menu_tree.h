// Reading the packed menu tree: a 5-byte header (row, column, normal, frame and
// highlight attributes of the main menu), the main list right after it, and every
// other list behind. Records refer to each other by 16-bit little-endian offsets
// from the tree's first byte. The tree is compiled in and trusted: nothing here
// checks its limits.
#pragma once

#include <cstdint>
#include <span>

namespace kvt8::menu {

enum class MenuItemKind : std::uint8_t {
  kEnd = 0,
  kSubmenu = 1,
  kExit = 2,
  kArticle = 3,
  kLabel = 4
};

// Offset of a record or string within the tree.
using TreeRef = std::uint16_t;

inline constexpr TreeRef kMainListRef = 5;

class MenuTree {
 public:
  explicit MenuTree(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t HeaderRow() const { return bytes_[0]; }
  std::uint8_t HeaderColumn() const { return bytes_[1]; }
  std::uint8_t HeaderNormalAttr() const { return bytes_[2]; }
  std::uint8_t HeaderFrameAttr() const { return bytes_[3]; }
  std::uint8_t HeaderHighlightAttr() const { return bytes_[4]; }

  std::uint8_t Kind(TreeRef item) const { return bytes_[item]; }
  // Kinds 1 to 4 are items; any other kind ends its list.
  bool IsItem(TreeRef item) const { return Kind(item) >= 1 && Kind(item) <= 4; }
  TreeRef Next(TreeRef item) const { return Word(item + 1u); }

  // Submenu fields.
  TreeRef Sublist(TreeRef item) const { return Word(item + 3u); }
  std::uint8_t SubmenuRow(TreeRef item) const { return bytes_[item + 5u]; }
  std::uint8_t SubmenuColumn(TreeRef item) const { return bytes_[item + 6u]; }
  std::uint8_t SubmenuNormalAttr(TreeRef item) const { return bytes_[item + 7u]; }
  std::uint8_t SubmenuFrameAttr(TreeRef item) const { return bytes_[item + 8u]; }
  std::uint8_t SubmenuHighlightAttr(TreeRef item) const { return bytes_[item + 9u]; }

  // Article fields: the file name from byte 5; the label wherever labelRef points.
  const char* FileName(TreeRef item) const { return Chars(item + 5u); }

  // The item's label: from byte 10 of a Submenu, byte 3 of an Exit or Label, and
  // through labelRef for an Article.
  TreeRef LabelRef(TreeRef item) const;
  std::uint8_t LabelLength(TreeRef item) const;
  std::span<const std::uint8_t> Label(TreeRef item) const;

  // Follows `next` `index` times from `list`.
  TreeRef ItemAt(TreeRef list, std::uint8_t index) const;

 private:
  TreeRef Word(unsigned at) const {
    return static_cast<TreeRef>(bytes_[at] | (bytes_[at + 1] << 8));
  }
  const char* Chars(unsigned at) const { return reinterpret_cast<const char*>(&bytes_[at]); }

  std::span<const std::uint8_t> bytes_;
};

}  // namespace kvt8::menu
