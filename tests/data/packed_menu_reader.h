// A small reader of the packed menu tree, written apart from the compiler that
// packs it, so the tests check the bytes against the record layout itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvt8::data::testing {

struct Box {
  int top = 0;
  int left = 0;
  int width = 0;
  int height = 0;
  int Bottom() const { return top + height - 1; }
  int Right() const { return left + width - 1; }
  bool Overlaps(const Box& other) const {
    return top <= other.Bottom() && other.top <= Bottom() && left <= other.Right() &&
           other.left <= Right();
  }
};

class PackedMenuReader {
 public:
  static constexpr std::uint16_t kMainList = 5;

  explicit PackedMenuReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t Byte(std::size_t at) const { return bytes_[at]; }
  std::uint16_t Word(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }
  std::uint8_t Kind(std::uint16_t record) const { return bytes_[record]; }
  bool IsItem(std::uint16_t record) const { return Kind(record) >= 1 && Kind(record) <= 4; }

  // The records of a list, in order, up to (not including) its end record.
  std::vector<std::uint16_t> Items(std::uint16_t list) const {
    std::vector<std::uint16_t> items;
    for (std::uint16_t at = list; IsItem(at); at = Word(at + 1u)) items.push_back(at);
    return items;
  }
  std::uint16_t EndOf(std::uint16_t list) const {
    std::uint16_t at = list;
    while (IsItem(at)) at = Word(at + 1u);
    return at;
  }

  std::uint16_t LabelRef(std::uint16_t item) const {
    switch (Kind(item)) {
      case 1:
        return static_cast<std::uint16_t>(item + 10u);
      case 3:
        return Word(item + 3u);
      default:
        return static_cast<std::uint16_t>(item + 3u);
    }
  }
  std::string Label(std::uint16_t item) const { return StringAt(LabelRef(item)); }
  std::string FileName(std::uint16_t item) const { return StringAt(item + 5u); }
  std::uint16_t Sublist(std::uint16_t item) const { return Word(item + 3u); }

  // The box a list is shown in, at the position its submenu (or the header) gives.
  Box BoxOf(std::uint16_t list, int top, int left) const {
    std::size_t widest = 0;
    const auto items = Items(list);
    for (const auto item : items) widest = std::max(widest, Label(item).size());
    return {top, left, static_cast<int>(widest) + 4, static_cast<int>(items.size()) + 2};
  }
  Box MainBox() const { return BoxOf(kMainList, bytes_[0], bytes_[1]); }
  Box SubmenuBox(std::uint16_t item) const {
    return BoxOf(Sublist(item), bytes_[item + 5u], bytes_[item + 6u]);
  }

  std::string StringAt(std::size_t at) const {
    std::string text;
    while (bytes_[at] != 0) text.push_back(static_cast<char>(bytes_[at++]));
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace kvt8::data::testing
