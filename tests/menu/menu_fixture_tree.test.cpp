// The menu code on small trees that exercise the record rules the shipped tree
// does not: odd end records, labels stored apart, one-item lists, uneven labels.
#include <gtest/gtest.h>

#include "menu/menu_drawing.h"
#include "menu/menu_navigation.h"
#include "screen/text_screen.h"
#include "support/menu_tree_builder.h"

namespace kvt8::menu {
namespace {

using screen::OffsetOf;
using testing::BuildMenuTree;
using testing::TestItem;
using testing::TestList;

// Stands in for the program around the menu: a viewed file's name is only recorded, for a test to
// compare. ExitSequence is [[noreturn]] and so may not come back to its caller; the throw leaves
// it, and an exit no test asked for fails that test.
struct NoActions final : MenuActions {
  void ViewArticle(const char* file_name) override { viewed.push_back(file_name); }
  [[noreturn]] void ExitSequence() override { throw 42; }
  std::vector<std::string> viewed;
};

TestItem Label(std::string text) {
  TestItem item;
  item.label = std::move(text);
  return item;
}
// With `in_pool` set, the builder stores the label apart from the item's record, so the tree has
// to follow a reference to find it.
TestItem Article(std::string label, std::string file_name, bool in_pool = false) {
  TestItem item;
  item.kind = 3;
  item.label = std::move(label);
  item.file_name = std::move(file_name);
  item.label_in_pool = in_pool;
  return item;
}
// `sublist` counts the lists handed to BuildMenuTree from 0, so 1 is the second list. `row` and
// `col` place the top left corner of the box that opens.
TestItem Submenu(std::string label, int sublist, std::uint8_t row, std::uint8_t col) {
  TestItem item;
  item.kind = 1;
  item.label = std::move(label);
  item.sublist = sublist;
  item.row = row;
  item.col = col;
  return item;
}

TEST(MenuTreeRecords, AKindOfFiveOrMoreEndsAListLikeEnd) {
  for (const int end_kind : {0, 5, 7, 255}) {
    const auto bytes = BuildMenuTree(
        0, 0, 0x3B, 0x3E, 0x4F,
        {TestList{{Label("ab"), Label("abcd")}, static_cast<std::uint8_t>(end_kind)}});
    const MenuTree tree(bytes);
    const BoxSize size = MeasureMenu(tree, kMainListRef);
    // "abcd" takes 4 cells, and a frame and a blank column on each side make 8. Two items and two
    // frame rows make a height of 4; an end record counted as an item would give 5.
    EXPECT_EQ(size.width, 8) << end_kind;
    EXPECT_EQ(size.height, 4) << end_kind;
  }
}

TEST(MenuTreeRecords, AnArticleLabelIsWhereItsReferencePoints) {
  const TestItem article = Article("Far Away Title", "a.txt", true);
  const auto bytes = BuildMenuTree(0, 0, 0x3B, 0x3E, 0x4F, {TestList{{article, Label("x")}}});
  const MenuTree tree(bytes);
  const auto label = tree.Label(kMainListRef);
  EXPECT_EQ(std::string(label.begin(), label.end()), "Far Away Title");
  EXPECT_STREQ(tree.FileName(kMainListRef), "a.txt");
  // Measuring has to follow the same reference: the title has 14 characters, far more than the "x"
  // beside it.
  EXPECT_EQ(MeasureMenu(tree, kMainListRef).width, 14 + 4);
}

TEST(MenuDrawing, BoxFrameLabelsAndBarFollowTheLayout) {
  // Labels of uneven length; the bar spans the widest, never the blank columns.
  const auto bytes = BuildMenuTree(2, 3, 0x3B, 0x3E, 0x4F,
                                   {TestList{{Label("One"), Label("Three33"), Label("T")}}});
  const MenuTree tree(bytes);
  screen::TextScreen screen;
  // A fill that the drawing does not use, so the checks beyond the box can tell an untouched cell
  // from a blanked one.
  screen.bytes.fill(0xAA);
  MenuState state = OpenMainMenu(screen, tree);
  EXPECT_EQ(state.bar_width, 7);
  EXPECT_EQ(state.item_count, 3);
  EXPECT_EQ(state.box_offset, OffsetOf(2, 3));
  // Box 11 x 5 at rows 2-6, columns 3-13.
  EXPECT_EQ(screen.CharacterAt(2, 3), 0xDA);
  EXPECT_EQ(screen.CharacterAt(2, 13), 0xBF);
  EXPECT_EQ(screen.CharacterAt(6, 3), 0xC0);
  EXPECT_EQ(screen.CharacterAt(6, 13), 0xD9);
  EXPECT_EQ(screen.CharacterAt(4, 3), 0xB3);
  EXPECT_EQ(screen.CharacterAt(2, 8), 0xC4);
  // The frame takes 0x3E, the labels and their padding 0x3B, and the bar 0x4F, all as passed to
  // BuildMenuTree.
  EXPECT_EQ(screen.AttributeAt(4, 13), 0x3E);
  // Column 3 is the frame and 4 the blank, so labels begin at 5.
  EXPECT_EQ(screen.CharacterAt(3, 5), 'O');
  EXPECT_EQ(screen.CharacterAt(3, 8), ' ');  // blank after the short label
  EXPECT_EQ(screen.AttributeAt(3, 8), 0x3B);
  EXPECT_EQ(screen.CharacterAt(2, 14), 0xAA);  // nothing right of the box
  EXPECT_EQ(screen.CharacterAt(7, 3), 0xAA);   // nor below it

  // The box without its bar, kept to show that the bar changes attributes only where it lies and
  // that hiding it brings back every cell.
  const screen::TextScreen drawn = screen;
  ShowHighlight(screen, state);
  for (int col = 3; col <= 13; ++col) {
    // The bar starts with the label at column 5 and is 7 wide, so it ends at 11; the blanks at 4
    // and 12 keep their attribute.
    const bool in_bar = col >= 5 && col <= 11;
    EXPECT_EQ(screen.AttributeAt(3, col), in_bar ? 0x4F : drawn.AttributeAt(3, col)) << col;
  }
  HideHighlight(screen, state);
  EXPECT_EQ(screen, drawn);
}

// Main menu with a one-item list and a submenu whose box ends in column 79.
class SmallTree : public ::testing::Test {
 protected:
  SmallTree()
      : bytes_(BuildMenuTree(
            0, 0, 0x3B, 0x3E, 0x4F,
            {TestList{{Submenu("Open", 1, 3, 63), Label("Label"), Article("Read", "r.txt")}},
             TestList{{Label("Only one item")}}})),
        navigator_(screen_, MenuTree(bytes_), actions_) {
    // Bytes that differ from their neighbours (i * 7 repeats only after 256), so cells restored at
    // the wrong offset show up. The fill must come before the menu is drawn, or it would wipe the
    // box.
    for (std::size_t i = 0; i < screen::kScreenBytes; ++i)
      screen_[i] = static_cast<std::uint8_t>(i * 7);
    navigator_.OpenMainMenu();
    navigator_.ShowHighlight();
  }
  // Members are built in the order declared, and the navigator's initializer uses the three above
  // it, so navigator_ must stay last.
  std::vector<std::uint8_t> bytes_;
  screen::TextScreen screen_;
  NoActions actions_;
  MenuNavigator navigator_;
};

TEST_F(SmallTree, OneItemListKeepsItsBarInPlaceAndClosingRestoresTheCells) {
  // Taken with the main menu open and its bar on "Open", the state that closing the submenu must
  // bring back.
  const screen::TextScreen before = screen_;
  navigator_.SelectItem();
  ASSERT_EQ(navigator_.Depth(), 1);
  // A 17 x 3 box at rows 3-5, columns 63-79: the right frame on the last column.
  EXPECT_EQ(screen_.CharacterAt(3, 79), 0xBF);
  // In screen memory the cell after (3, 79) is (4, 0), so a box one column too wide would spill
  // into it.
  EXPECT_EQ(screen_.CharacterAt(4, 0), before.CharacterAt(4, 0));
  const MenuState sub = navigator_.State();
  const screen::TextScreen open = screen_;
  EXPECT_EQ(sub.item_count, 1);
  // The only item sits one row below and two columns right of the corner at (3, 63).
  EXPECT_EQ(screen_.AttributeAt(4, 65), 0x4F);
  navigator_.MoveDown();
  // With one item, a step either way lands on the same item, so neither the state nor a single
  // cell may differ.
  EXPECT_EQ(navigator_.State(), sub);
  EXPECT_EQ(screen_, open);
  navigator_.MoveUp();
  EXPECT_EQ(navigator_.State(), sub);
  EXPECT_EQ(screen_, open);
  navigator_.CloseSubmenu();
  EXPECT_EQ(navigator_.Depth(), 0);
  EXPECT_EQ(screen_, before);
  navigator_.CloseSubmenu();  // the main menu stays
  EXPECT_EQ(screen_, before);
}

TEST_F(SmallTree, LabelDoesNothingAndArticleGoesToTheViewer) {
  // From "Open" to "Label", which has neither a sublist nor a file to go to.
  navigator_.MoveDown();
  const screen::TextScreen before = screen_;
  navigator_.SelectItem();
  EXPECT_EQ(screen_, before);
  EXPECT_EQ(navigator_.Depth(), 0);
  navigator_.MoveDown();
  navigator_.SelectItem();
  EXPECT_EQ(actions_.viewed, std::vector<std::string>{"r.txt"});
}

}  // namespace
}  // namespace kvt8::menu
