// The article files in magazine/, checked against the menu tree that names
// them and against the format the viewer reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "menu/menu_tree.h"
#include "platform/pc.h"
#include "support/headless_host.h"
#include "viewer/article.h"

namespace kvt8::data {
namespace {

// Gathers every article entry from the menu tree, then opens the file each one names and checks
// its line endings, header lines and title against the menu label. The same file is then loaded
// through the viewer's own reader, whose line count must agree with the one worked out here.
// Traits that only some articles need to show are collected during the loop and checked after it.
struct MenuArticle {
  std::string file_name;
  std::string label_text;  // the label without its padding and closing triangle
};

// Appends to out in menu order, a submenu's articles before the entries that follow it.
void CollectArticles(const menu::MenuTree& tree, menu::TreeRef list,
                     std::vector<MenuArticle>& out) {
  for (menu::TreeRef item = list; tree.IsItem(item); item = tree.Next(item)) {
    const auto kind = static_cast<menu::MenuItemKind>(tree.Kind(item));
    if (kind == menu::MenuItemKind::kSubmenu) CollectArticles(tree, tree.Sublist(item), out);
    if (kind != menu::MenuItemKind::kArticle) continue;
    const auto label = tree.Label(item);
    // Cutting off the triangle needs a label of at least one character.
    std::string text(label.begin(), label.end() - 1);
    // If only blanks remain, the search returns npos, and npos + 1 is 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back({tree.FileName(item), text});
  }
}

// Drops each LF but keeps the CR before it. Text after the last LF is left out, so "a\r\nb" gives
// just "a\r".
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(bytes.substr(start, lf - start));
  }
  return lines;
}

// Screen columns a body line takes with tabs at every eighth column.
std::size_t ShownWidth(const std::string& line) {
  std::size_t column = 0;
  // A tab moves to the next multiple of eight, even from a stop: column 3 goes to 8, and 8 goes to
  // 16.
  for (char c : line) column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
  return column;
}

TEST(ShippedArticles, EveryMenuArticleIsARealArticleInTheReadersFormat) {
  std::vector<MenuArticle> articles;
  const menu::MenuTree tree(Shipped().menu_tree);
  CollectArticles(tree, menu::kMainListRef, articles);
  // The sections hold 5 + 2 + 4 + 9 + 8 + 3 files; the exact count keeps a walk that ends early
  // from passing.
  ASSERT_EQ(articles.size(), 31u);

  const std::filesystem::path folder = KVT8_SOURCE_DIR "/magazine";
  bool some_tab = false, some_wide_line = false, some_second_window = false;
  int typical_length = 0;
  for (const MenuArticle& article : articles) {
    SCOPED_TRACE(article.file_name);
    // Binary mode keeps CR and LF as stored on every platform.
    std::ifstream in(folder / article.file_name, std::ios::binary);
    ASSERT_TRUE(in) << "missing";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    const std::vector<std::string> lines = LinesOf(bytes);
    ASSERT_GE(lines.size(), 5u);
    for (const std::string& line : lines) {
      // This must come first: in an empty line both find and size() - 1 yield npos, so the CR
      // check below would pass.
      ASSERT_FALSE(line.empty()) << "a line ends in LF alone";
      EXPECT_EQ(line.find('\r'), line.size() - 1) << "CR only at the end of a line";
    }
    const std::string title_line = lines[2].substr(0, lines[2].size() - 1);
    const std::string writer_line = lines[3].substr(0, lines[3].size() - 1);
    ASSERT_EQ(title_line.rfind("Article :;", 0), 0u);
    ASSERT_EQ(writer_line.rfind("Writer :;", 0), 0u);
    // The prefix "Article :;" is 10 characters long and "Writer :;" is 9.
    const std::string title = title_line.substr(10);
    const std::string writer = writer_line.substr(9);
    EXPECT_LE(title.size(), 23u);
    EXPECT_FALSE(writer.empty());
    EXPECT_LE(writer.size(), 20u);
    // The menu names the article by its title; one label is longer than the
    // viewer's title field and the article carries its short form.
    const bool abridged =
        article.label_text.size() > 23 && article.label_text.find(title) != std::string::npos;
    EXPECT_TRUE(title == article.label_text || abridged) << title << " / " << article.label_text;

    for (std::size_t n = 4; n < lines.size(); ++n) {
      const std::string body = lines[n].substr(0, lines[n].size() - 1);
      some_tab = some_tab || body.find('\t') != std::string::npos;
      some_wide_line = some_wide_line || ShownWidth(body) > 80;
    }
    some_second_window = some_second_window || bytes.size() > 64'512;
    if (lines.size() >= 80 && lines.size() <= 400) ++typical_length;

    // And the reader itself loads and indexes it whole.
    kvt8::testing::HeadlessHost host;
    // A new host and machine for each file keep one article's loading from affecting the next.
    platform::Pc pc(host);
    viewer::Article loaded(pc, platform::SystemMemory());
    const std::string path = (folder / article.file_name).string();
    ASSERT_TRUE(loaded.LoadArticle(path.c_str()));
    // LastLine counts from 0, so a file of 80 lines must report 79.
    EXPECT_EQ(loaded.Lines().LastLine(), lines.size() - 1);
  }
  EXPECT_TRUE(some_tab);
  EXPECT_TRUE(some_wide_line);
  EXPECT_TRUE(some_second_window);
  // Integer division makes the bound 15, so at least 16 of the 31 must qualify.
  EXPECT_GT(typical_length, 31 / 2) << "most articles are 80 to 400 lines long";
}

}  // namespace
}  // namespace kvt8::data
