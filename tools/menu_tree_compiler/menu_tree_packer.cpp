/*
 * Flattens the nested menu into one byte array whose records refer to each other by offset. The
 * tree is unrolled into a list of lists, then walked twice: the first walk builds labels, checks
 * boxes and adds up record sizes, the second writes the bytes. Two walks are needed because a
 * record holds the offset of its successor and, for a submenu, of a list written later. RecordSize
 * and the writing switch in PackMenuTree must agree byte for byte, or the references shift.
 */
#include "menu_tree_packer.h"

#include <algorithm>
#include <string>

#include "compiler_support/code_page_437.h"
#include "compiler_support/source_file.h"

namespace kvt8::tools {
namespace {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr std::size_t kHeaderBytes = 5;
constexpr std::uint8_t kTriangle = 0x10;

// One list to pack, with the box it is shown in.
struct PackedList {
  // Borrowed from the MenuSource, which must stay alive and unchanged while packing runs.
  const std::vector<MenuEntry>* items;
  BoxPlacement box;
  int source_line;
  std::vector<std::vector<std::uint8_t>> labels;  // after the label rule
  // Entry i starts at item_offsets[i]; end_offset is the place of the list's End byte.
  std::vector<std::size_t> item_offsets;
  std::size_t end_offset = 0;
};

// Every list, main first, then each list in the order its submenu is met.
std::vector<PackedList> CollectLists(const MenuSource& source) {
  std::vector<PackedList> lists;
  lists.push_back({&source.items, source.main, 1, {}, {}, 0});
  // Lists are appended while the loop runs, so it goes by index: push_back may move the elements.
  // With submenus A and B in main and C inside A, the order is main, A, B, C.
  for (std::size_t i = 0; i < lists.size(); ++i) {
    for (const MenuEntry& entry : *lists[i].items) {
      if (entry.kind == EntryKind::kSubmenu) {
        lists.push_back({&entry.items, entry.opens, entry.source_line, {}, {}, 0});
      }
    }
  }
  return lists;
}

// Text, blanks up to the longest text of the list + 1, then the triangle.
void ApplyLabelRule(PackedList& list) {
  std::vector<std::vector<std::uint8_t>> texts;
  std::size_t longest = 0;
  for (const MenuEntry& entry : *list.items) {
    EncodedText encoded = EncodeCp437(entry.text);
    if (!encoded.error.empty()) throw SourceError(entry.source_line, "label: " + encoded.error);
    longest = std::max(longest, encoded.codes.size());
    texts.push_back(std::move(encoded.codes));
  }
  for (auto& text : texts) {
    // With a longest text of 8 codes, a label becomes 9 codes plus the triangle, 10 in all.
    text.resize(longest + 1, ' ');
    text.push_back(kTriangle);
  }
  list.labels = std::move(texts);
}

void CheckBoxFits(const PackedList& list) {
  // Also keeps the front() calls here and in the second pass from meeting an empty list.
  if (list.items->empty()) throw SourceError(list.source_line, "this menu has no entries");
  // ApplyLabelRule has made the labels equally long, so the first stands for all. A 10-byte label
  // gives a width of 14, which fits up to column 66.
  const std::size_t width = list.labels.front().size() + 4;
  const std::size_t height = list.items->size() + 2;
  if (list.box.row + height > kScreenRows || list.box.col + width > kScreenColumns) {
    throw SourceError(list.source_line, "its box of " + std::to_string(width) + "x" +
                                            std::to_string(height) + " at " +
                                            std::to_string(list.box.row) + "," +
                                            std::to_string(list.box.col) + " leaves the screen");
  }
}

std::vector<std::uint8_t> FileNameBytes(const MenuEntry& entry) {
  // Bytes from 80h up fail whether char is signed or not: negative values fail the first test,
  // large ones the second.
  const bool printable = std::all_of(entry.file_name.begin(), entry.file_name.end(),
                                     [](char c) { return c > ' ' && c < 0x7F; });
  if (entry.file_name.empty() || !printable) {
    throw SourceError(entry.source_line, "a file name is printable ASCII without blanks");
  }
  return {entry.file_name.begin(), entry.file_name.end()};
}

// Kind byte and next reference take 3 bytes. A submenu adds a 2-byte reference and 5 placement
// bytes, an article a 2-byte reference to its label. The +1 terms are closing zeros.
std::size_t RecordSize(const MenuEntry& entry, std::size_t label_size) {
  switch (entry.kind) {
    case EntryKind::kSubmenu:
      return 10 + label_size + 1;
    case EntryKind::kArticle:
      return 5 + entry.file_name.size() + 1 + label_size + 1;
    case EntryKind::kExit:
    case EntryKind::kLabel:
      return 3 + label_size + 1;
  }
  return 0;
}

class TreeWriter {
 public:
  void Byte(std::uint8_t value) { bytes_.push_back(value); }
  void Word(std::size_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void String(const std::vector<std::uint8_t>& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
  }
  void Placement(const BoxPlacement& box) {
    for (const std::uint8_t value :
         {box.row, box.col, box.normal_attr, box.frame_attr, box.highlight_attr}) {
      Byte(value);
    }
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> PackMenuTree(const MenuSource& source) {
  std::vector<PackedList> lists = CollectLists(source);

  // First pass: labels, limits, and where every record will stand.
  std::size_t offset = kHeaderBytes;
  for (PackedList& list : lists) {
    ApplyLabelRule(list);
    CheckBoxFits(list);
    for (std::size_t i = 0; i < list.items->size(); ++i) {
      list.item_offsets.push_back(offset);
      offset += RecordSize((*list.items)[i], list.labels[i].size());
    }
    list.end_offset = offset;
    offset += 2;  // the End byte and the spare zero after it
  }
  // A tree of exactly 65,536 bytes passes: its highest reference, to the last End byte, is FFFEh.
  if (offset > 0x10000) throw SourceError(1, "the tree outgrows its 16-bit references");

  // Second pass: the bytes. Sublists were collected in the order their submenus
  // are met here, so a running count finds each one.
  TreeWriter out;
  out.Placement(source.main);
  std::size_t next_sublist = 1;
  for (const PackedList& list : lists) {
    for (std::size_t i = 0; i < list.items->size(); ++i) {
      const MenuEntry& entry = (*list.items)[i];
      const std::size_t next =
          i + 1 < list.items->size() ? list.item_offsets[i + 1] : list.end_offset;
      out.Byte(static_cast<std::uint8_t>(entry.kind));
      out.Word(next);
      switch (entry.kind) {
        case EntryKind::kSubmenu:
          out.Word(lists[next_sublist++].item_offsets.front());
          out.Placement(entry.opens);
          out.String(list.labels[i]);
          break;
        case EntryKind::kArticle: {
          const auto file_name = FileNameBytes(entry);
          // Size() is the position of this very word. In a record at 5 with a 5-letter name, the
          // word stands at 8, the name at 10 and the label at 8 + 2 + 5 + 1 = 16.
          out.Word(out.Size() + 2 + file_name.size() + 1);
          out.String(file_name);
          out.String(list.labels[i]);
          break;
        }
        case EntryKind::kExit:
        case EntryKind::kLabel:
          out.String(list.labels[i]);
          break;
      }
    }
    out.Byte(0);
    out.Byte(0);
  }
  return out.Take();
}

}  // namespace kvt8::tools
