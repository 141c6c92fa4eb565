// The shipped menu tree: its packing, its labels, and where its boxes fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "packed_menu_reader.h"

namespace kvt8::data {
namespace {

using testing::Box;
using testing::PackedMenuReader;

// Walks the shipped packed menu bytes and checks their layout, their labels and the places of the
// boxes they describe. AllLists visits the tree depth first and hands each list over with the
// chain of boxes open on the way to it; most rule tests loop over that result. The last two tests
// start from the main list instead and compare known entries with written-out tables. Each test
// builds its own reader over the same bytes, so the tests can run in any order.
constexpr char kTriangle = '\x10';

// The reader keeps only a span, so the shipped bytes must outlive it.
PackedMenuReader ShippedTree() { return PackedMenuReader(Shipped().menu_tree); }

// Every list in the tree, main first, each with the box it opens in and the
// boxes of the menus that are open beneath it.
struct OpenedList {
  std::uint16_t list;
  std::vector<Box> boxes;  // the main box first, this list's own box last
};

// A list is recorded before the lists below it, so the main list comes first. One reached through
// two submenus would appear twice, once per path. The recursion relies on no submenu leading back
// to a list above it.
std::vector<OpenedList> AllLists(const PackedMenuReader& tree) {
  std::vector<OpenedList> found;
  std::function<void(std::uint16_t, std::vector<Box>)> visit = [&](std::uint16_t list,
                                                                   std::vector<Box> boxes) {
    found.push_back({list, boxes});
    for (const auto item : tree.Items(list)) {
      // Only kind 1 has a sublist at offset 3; in a kind 3 record the same word points at the
      // label.
      if (tree.Kind(item) != 1) continue;
      // A copy for each submenu keeps one branch's boxes out of its siblings' chains.
      auto deeper = boxes;
      deeper.push_back(tree.SubmenuBox(item));
      visit(tree.Sublist(item), deeper);
    }
  };
  visit(PackedMenuReader::kMainList, {tree.MainBox()});
  return found;
}

// The label text before the padding blanks and the triangle.
std::string TextOf(const std::string& label) {
  // For an empty label size() - 1 wraps to the largest value, which substr clamps, so the result
  // is empty rather than an exception.
  std::string text = label.substr(0, label.size() - 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ShippedMenuTree, HeaderPlacesTheMainBoxInTheTopLeftCorner) {
  const auto tree = ShippedTree();
  EXPECT_EQ(tree.Byte(0), 0);
  EXPECT_EQ(tree.Byte(1), 0);
  EXPECT_EQ(tree.Byte(2), 0x3B);
  EXPECT_EQ(tree.Byte(3), 0x3E);
  EXPECT_EQ(tree.Byte(4), 0x4F);
  const Box main = tree.MainBox();
  // The size is not stored but computed: 22 label characters plus 4 give 26, and seven items plus
  // 2 give 9.
  EXPECT_EQ(main.width, 26);
  EXPECT_EQ(main.height, 9);
}

// The lists follow one another with no gap: each End byte, its spare zero, and
// the next list right behind; references only ever point at records in the tree.
TEST(ShippedMenuTree, ListsArePackedBackToBackAfterTheHeader) {
  const auto tree = ShippedTree();
  const auto size = Shipped().menu_tree.size();
  // Sets drop repeats and sort by offset, so the nth start can be paired with the nth end although
  // the walk finds lists in menu order.
  std::set<std::uint16_t> list_starts;
  std::set<std::uint16_t> ends;
  for (const auto& opened : AllLists(tree)) {
    list_starts.insert(opened.list);
    ends.insert(tree.EndOf(opened.list));
  }
  EXPECT_EQ(*list_starts.begin(), PackedMenuReader::kMainList);
  std::vector<std::uint16_t> starts(list_starts.begin(), list_starts.end());
  std::vector<std::uint16_t> end_list(ends.begin(), ends.end());
  // Two lists running into the same end record would leave fewer ends than starts; stopping here
  // also keeps the pairing below valid.
  ASSERT_EQ(starts.size(), end_list.size());
  for (std::size_t i = 0; i < end_list.size(); ++i) {
    // The reader does not check bounds, so the spare byte must be known to exist before it is
    // read.
    ASSERT_LT(end_list[i] + 1u, size);
    EXPECT_EQ(tree.Byte(end_list[i]), 0) << "end record at " << end_list[i];
    EXPECT_EQ(tree.Byte(end_list[i] + 1u), 0) << "spare zero after " << end_list[i];
    // The last list has no successor and must end exactly where the tree does.
    const std::size_t following = i + 1 < starts.size() ? starts[i + 1] : size;
    EXPECT_EQ(end_list[i] + 2u, following) << "gap after the list ending at " << end_list[i];
  }
}

TEST(ShippedMenuTree, ArticleLabelsFollowTheirFileNames) {
  const auto tree = ShippedTree();
  for (const auto& opened : AllLists(tree)) {
    for (const auto item : tree.Items(opened.list)) {
      if (tree.Kind(item) != 3) continue;
      const auto name = tree.FileName(item);
      // The name starts at offset 5 and ends in a zero, with the label right behind: for the 11
      // characters of "quorvel.001" the label is at item + 17.
      EXPECT_EQ(tree.Word(item + 3u), item + 5u + name.size() + 1u) << name;
    }
  }
}

TEST(ShippedMenuTree, EveryListFollowsTheLabelRule) {
  const auto tree = ShippedTree();
  for (const auto& opened : AllLists(tree)) {
    const auto items = tree.Items(opened.list);
    // An empty list would otherwise pass, as both loops would have nothing to check.
    ASSERT_FALSE(items.empty());
    std::size_t longest_text = 0;
    for (const auto item : items)
      longest_text = std::max(longest_text, TextOf(tree.Label(item)).size());
    for (const auto item : items) {
      const auto label = tree.Label(item);
      SCOPED_TRACE(label);
      // The longest text gets one blank and the triangle, shorter ones more blanks. In the main
      // menu the longest has 20 characters, so "Editorials" takes 11 blanks to reach 22.
      EXPECT_EQ(label.size(), longest_text + 2);
      EXPECT_EQ(label.back(), kTriangle);
      EXPECT_FALSE(TextOf(label).empty());
      EXPECT_NE(label.front(), ' ');
    }
  }
}

TEST(ShippedMenuTree, EveryBoxLiesOnTheScreen) {
  const auto tree = ShippedTree();
  for (const auto& opened : AllLists(tree)) {
    // Checking the last box is enough, because every box above it is the last one of its own
    // list's entry.
    const Box& box = opened.boxes.back();
    EXPECT_GE(box.top, 0);
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.Bottom(), 24) << "list at " << opened.list;
    EXPECT_LE(box.Right(), 79) << "list at " << opened.list;
  }
}

// Boxes open together are the main box and one chain of submenus; none of them
// may cover another, the main box least of all.
TEST(ShippedMenuTree, BoxesOpenTogetherNeverOverlap) {
  const auto tree = ShippedTree();
  for (const auto& opened : AllLists(tree)) {
    for (std::size_t a = 0; a < opened.boxes.size(); ++a) {
      for (std::size_t b = a + 1; b < opened.boxes.size(); ++b) {
        // Sharing rows is fine while the columns differ: the main box ends at column 25 and its
        // submenus start at 29.
        EXPECT_FALSE(opened.boxes[a].Overlaps(opened.boxes[b]))
            << "boxes " << a << " and " << b << " on the way to the list at " << opened.list;
      }
    }
  }
}

struct SectionCase {
  const char* text;
  // Counts the padding and the triangle, not just the text.
  std::size_t label_length;
  std::vector<std::string> file_names;
};

TEST(ShippedMenuTree, MainMenuOpensTheSectionsAndTheExit) {
  const std::vector<SectionCase> sections = {
      {"Editorials", 22, {"quorvel.001", "quorvel.002", "quorvel.029", "kvt#8.nfo", "kvt#8.hlp"}},
      {"Interviews", 23, {"quorvel.016", "quorvel.017"}},
      {"General Articles", 21, {"quorvel.003", "quorvel.004", "quorvel.005", "quorvel.006"}},
      {"Technical Articles",
       29,
       {"quorvel.007", "quorvel.008", "quorvel.009", "quorvel.010", "quorvel.011", "quorvel.012",
        "quorvel.013", "quorvel.014", "quorvel.015"}},
      {"Virus Source",
       21,
       {"quorvel.021", "quorvel.022", "quorvel.023", "quorvel.024", "quorvel.025", "quorvel.026",
        "quorvel.027", "quorvel.028"}},
      {"Virus Dissassemblies", 18, {"quorvel.018", "quorvel.019", "quorvel.020"}},
  };
  const auto tree = ShippedTree();
  const auto main_items = tree.Items(PackedMenuReader::kMainList);
  // The extra entry is the exit; a wrong count must stop the test before sections is indexed.
  ASSERT_EQ(main_items.size(), sections.size() + 1);
  EXPECT_EQ(TextOf(tree.Label(main_items.back())), "Exit to DOS");

  for (std::size_t i = 0; i < main_items.size(); ++i) {
    const auto item = main_items[i];
    EXPECT_EQ(tree.Kind(item), 1);
    EXPECT_EQ(tree.Label(item).size(), 22u);
    const Box box = tree.SubmenuBox(item);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.left, 29);
    // Offsets 7 to 9 are the last bytes before a submenu's label, which starts at offset 10.
    EXPECT_EQ(tree.Byte(item + 7u), 0x1B);
    EXPECT_EQ(tree.Byte(item + 8u), 0x13);
    EXPECT_EQ(tree.Byte(item + 9u), 0x4F);
    // The exit shares the checks above but has no row in the table and leads to another submenu,
    // not to articles.
    if (i == sections.size()) break;

    const SectionCase& section = sections[i];
    SCOPED_TRACE(section.text);
    EXPECT_EQ(TextOf(tree.Label(item)), section.text);
    std::vector<std::string> file_names;
    for (const auto article : tree.Items(tree.Sublist(item))) {
      EXPECT_EQ(tree.Kind(article), 3);
      EXPECT_EQ(tree.Label(article).size(), section.label_length);
      file_names.push_back(tree.FileName(article));
    }
    EXPECT_EQ(file_names, section.file_names);
    // "Technical Articles" has labels of 29 characters and nine files, so its box is 33 wide and
    // 11 high.
    EXPECT_EQ(box.width, static_cast<int>(section.label_length) + 4);
    EXPECT_EQ(box.height, static_cast<int>(section.file_names.size()) + 2);
  }
}

TEST(ShippedMenuTree, ExitChainTakesThreeConfirmationsEndingAtTheLastColumn) {
  struct Step {
    const char* text;
    std::uint8_t kind;
    Box box;  // the box the step's list is shown in
  };
  const std::vector<Step> chain = {
      {"Really Exit", 1, {1, 29, 17, 3}},
      {"EXIT!", 1, {2, 49, 11, 3}},
      {"PLEASE!!@#$", 2, {3, 63, 17, 3}},
  };
  const auto tree = ShippedTree();
  std::uint16_t opener = tree.Items(PackedMenuReader::kMainList).back();
  Box last_box;
  for (const Step& step : chain) {
    SCOPED_TRACE(step.text);
    // SubmenuBox and Sublist read fields that only a kind 1 record has, so the kind is settled
    // first.
    ASSERT_EQ(tree.Kind(opener), 1);
    const Box box = tree.SubmenuBox(opener);
    EXPECT_EQ(box.top, step.box.top);
    EXPECT_EQ(box.left, step.box.left);
    EXPECT_EQ(box.width, step.box.width);
    EXPECT_EQ(box.height, step.box.height);
    last_box = box;
    const auto items = tree.Items(tree.Sublist(opener));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(tree.Kind(items[0]), step.kind);
    EXPECT_EQ(tree.Label(items[0]), std::string(step.text) + " " + kTriangle);
    // Each step's only item opens the next box; the last one is kind 2 and is not followed.
    opener = items[0];
  }
  // The last box starts at column 63 and is 17 wide: 63 + 17 - 1 = 79.
  EXPECT_EQ(last_box.Right(), 79);
}

}  // namespace
}  // namespace kvt8::data
