/*
 * Loads files through Article and checks the text, the lines, the border colours and what a failed
 * load leaves behind. Each test gets a new fixture, so the border history and the memory count
 * start empty. A successful load holds the file's bytes, a CR LF if the last byte is not LF, and a
 * zero word. A failed load may still hold the index block, which stays in use until FreeArticle.
 */
#include "viewer/article.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/headless_host.h"
#include "viewer_test_support.h"

namespace kvt8::viewer {
namespace {

using namespace std::string_literals;
using testing::Bytes;
using testing::ScratchDir;

// The count includes the descriptor that reads the directory itself, so it is only good for
// comparing one call with another.
int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

class ArticleLoading : public ::testing::Test {
 protected:
  // pc_ is constructed from host_, so host_ has to be declared before it.
  kvt8::testing::HeadlessHost host_;
  platform::Pc pc_{host_};
  platform::DosMemory memory_;
  ScratchDir dir_;
};

struct PieceCase {
  std::size_t size;
  char last_byte;
  bool line_end_added;
};

class ArticlePieces : public ArticleLoading, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(ArticlePieces, WholeFileThenLineEndOnlyWhenMissingThenZeroWord) {
  const PieceCase& c = GetParam();
  std::vector<std::uint8_t> file(c.size);
  // The pattern repeats only every 61 * 26 = 1586 bytes, which does not divide 32768, so a block
  // of that size that is repeated or misplaced shows up: byte 0 is 'a', byte 32768 is 'i'.
  for (std::size_t i = 0; i < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>((i % 61 == 60) ? '\n' : 'a' + i % 26);
  // Set after the fill, since the last byte decides whether a line end is added.
  if (!file.empty()) file.back() = static_cast<std::uint8_t>(c.last_byte);
  Article article(pc_, memory_);
  ASSERT_TRUE(article.LoadArticle(dir_.Write("piece", file).c_str()));

  std::vector<std::uint8_t> expected = file;
  if (c.line_end_added) expected.insert(expected.end(), {kCr, kLf});
  // A 32768-byte file thus gives 32772 bytes of text when it ends in 'x' and 32770 when it ends in
  // LF.
  expected.insert(expected.end(), {0, 0});
  const auto text = article.Text();
  EXPECT_TRUE(std::equal(text.begin(), text.end(), expected.begin(), expected.end()));
  // One pair of border colours for the whole load, even for the 100000-byte file.
  EXPECT_EQ(host_.BorderHistory(), (std::vector<std::uint8_t>{0x0F, 0x00}));
}

// Sizes on, just below and just above 32768, twice that, and one that is no multiple. 32768 comes
// with both endings, so the size alone cannot decide the line end.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ArticlePieces,
    ::testing::Values(PieceCase{32768, 'x', true}, PieceCase{32768, '\n', false},
                      PieceCase{65536, 'x', true}, PieceCase{32767, '\n', false},
                      PieceCase{32769, 'x', true}, PieceCase{100000, '\n', false}));

TEST_F(ArticleLoading, EveryByteValueInOrderIsAnArticleOfOneEmptyLine) {
  std::vector<std::uint8_t> file(256);
  for (int i = 0; i < 256; ++i) file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  Article article(pc_, memory_);
  ASSERT_TRUE(article.LoadArticle(dir_.Write("bytes", file).c_str()));
  // 00h comes first: no line before it.
  const ArticleLines lines = article.Lines();
  EXPECT_EQ(lines.LastLine(), 0);
  ASSERT_TRUE(lines.LookupLine(0).has_value());
  EXPECT_EQ(lines.LookupLine(0)->front(), kLf);
  // The leading zero byte ends the lines but not the text, which still spans the whole file and
  // the zero word.
  EXPECT_EQ(article.Text().size(), 256u + 4u);  // FFh last: CR LF added
}

TEST_F(ArticleLoading, WhatCannotBeReadAsAFileFailsAndLeavesTheBorderAlone) {
  // Opening a FIFO that has no writer can block, and /dev/zero never reaches an end, so these two
  // must fail without hanging the test.
  const std::vector<std::string> names = {dir_.Path("missing"), dir_.MakeFifo("fifo"),
                                          dir_.MakeDirectory("directory"), "/dev/zero"};
  for (const std::string& name : names) {
    Article article(pc_, memory_);
    EXPECT_FALSE(article.LoadArticle(name.c_str())) << name;
    // The index block was had before the open; FreeArticle gives it back.
    EXPECT_EQ(memory_.BlocksInUse(), 1);
    // memory_ is shared by all the names, so the count of 1 holds for the next one only if this
    // block is returned.
    article.FreeArticle();
    EXPECT_EQ(memory_.BlocksInUse(), 0);
  }
  EXPECT_TRUE(host_.BorderHistory().empty());
}

TEST_F(ArticleLoading, NoMemoryForTheIndexFailsBeforeTheFileIsOpened) {
  // One paragraph less than the 0x800 the index needs.
  platform::DosMemory small(0x7FF);
  Article article(pc_, small);
  const int before = OpenDescriptors();
  EXPECT_FALSE(article.LoadArticle(dir_.Write("a", "text\r\n").c_str()));
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_FALSE(article.HoldsBlocks());
  EXPECT_TRUE(host_.BorderHistory().empty());
}

TEST_F(ArticleLoading, NoMemoryForTheTextClosesTheFileAndFails) {
  // The index fits, a 1,000-byte text (66 paragraphs) does not.
  platform::DosMemory small(0x800 + 65);
  Article article(pc_, small);
  const std::string name = dir_.Write("a", std::string(1000, 'x'));
  // Counted after the file is written, so a difference can only come from LoadArticle.
  const int before = OpenDescriptors();
  EXPECT_FALSE(article.LoadArticle(name.c_str()));
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(small.BlocksInUse(), 1);
  article.FreeArticle();
  EXPECT_EQ(small.BlocksInUse(), 0);
  EXPECT_TRUE(host_.BorderHistory().empty());
}

TEST_F(ArticleLoading, AFileLargerThanTheIndexCanCoverIsRefused) {
  const std::string name = dir_.Write("huge", "");
  std::filesystem::resize_file(name, std::uintmax_t{kMaxArticleFileBytes} + 1);  // sparse
  Article article(pc_, memory_);
  EXPECT_FALSE(article.LoadArticle(name.c_str()));
  // The refusal leaves no text block in use. The next test loads a file one byte smaller, which
  // puts the limit exactly at kMaxArticleFileBytes.
  EXPECT_EQ(memory_.BlocksInUse(), 1);  // the index block only
  EXPECT_TRUE(host_.BorderHistory().empty());
}

TEST_F(ArticleLoading, TheLargestFileIsLoadedWhole) {
  const std::string name = dir_.Write("largest", "");
  std::filesystem::resize_file(name, kMaxArticleFileBytes);  // sparse: all zero bytes
  Article article(pc_, memory_);
  ASSERT_TRUE(article.LoadArticle(name.c_str()));
  // The last byte is zero, not LF, so CR LF is added as well as the zero word: the longest text a
  // file can give.
  EXPECT_EQ(article.Text().size(), kMaxTextBytes);
  EXPECT_EQ(article.Lines().LastLine(), 0);
  EXPECT_TRUE(article.Lines().LookupLine(0).has_value());
}

}  // namespace
}  // namespace kvt8::viewer
