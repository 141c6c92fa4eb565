// The credits text printed at exit: its line structure and what each line holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "data/shipped_data.h"

namespace kvt8::data {
namespace {

// Length of the text without its closing "$".
constexpr std::size_t kTextBytes = 1257;

std::string ShippedText() {
  const auto bytes = Shipped().exit_text;
  return {bytes.begin(), bytes.end()};
}

// The lines between the separators, each without its leading CR. Checks the
// separators on the way: CR first, LF CR between lines, "$" right after the last.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  EXPECT_EQ(text.front(), '\r');
  // Leaves out the first and the last byte, so "\rA\n\rB$" becomes "A\n\rB" and splits into "A"
  // and "B".
  const std::string body = text.substr(1, text.size() - 2);
  std::size_t start = 0;
  while (true) {
    const auto separator = body.find("\n\r", start);
    // After the last separator the count is npos less start, still far more than what remains, and
    // substr cuts it at the end of the body.
    lines.push_back(body.substr(start, separator - start));
    if (separator == std::string::npos) break;
    start = separator + 2;
  }
  return lines;
}

// True for an empty text as well, as it holds nothing outside the set.
bool OnlyOf(const std::string& text, const std::string& allowed) {
  return text.find_first_not_of(allowed) == std::string::npos;
}

// A line of blanks alone, or an empty one, counts in full.
std::size_t LeadingBlanks(const std::string& line) {
  const auto first = line.find_first_not_of(' ');
  return first == std::string::npos ? line.size() : first;
}

// The blank belongs to the set so that indentation and gaps between letters pass.
const std::string kLetterBlocks = " \xDB\xDC\xDF\xC4";
const std::string kPictureBlocks = " \xB0\xB2\xDB\xDC\xDD\xDE\xDF\xFE";

TEST(ShippedExitText, IsItsLengthThenTheTerminatorAndNoOther) {
  const std::string text = ShippedText();
  ASSERT_EQ(text.size(), kTextBytes + 1);
  EXPECT_EQ(text.back(), '$');
  // find gives the first "$", so a match at the end rules out an earlier one that would cut the
  // printing short.
  EXPECT_EQ(text.find('$'), kTextBytes);
}

TEST(ShippedExitText, HasTwentyFourLinesWithNoStrayLineBreaks) {
  const auto lines = SplitLines(ShippedText());
  ASSERT_EQ(lines.size(), 24u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The split has used up each LF CR pair, so a CR or LF found here stands alone or in the wrong
    // order.
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "line " << i + 1;
  }
}

TEST(ShippedExitText, WidestLineFillsSixtySixColumns) {
  const auto lines = SplitLines(ShippedText());
  std::size_t widest = 0;
  // Counts bytes as columns; the leading CRs are already off.
  for (const auto& line : lines) widest = std::max(widest, line.size());
  EXPECT_EQ(widest, 66u);
}

TEST(ShippedExitText, NameInBlockLettersWithTheAuthorBesideTheThirdLine) {
  const auto lines = SplitLines(ShippedText());
  ASSERT_EQ(lines.size(), 24u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(LeadingBlanks(lines[i]), 20u);
    // The third line shares the indentation but carries words, so it gets its own check below.
    if (i == 2) continue;
    EXPECT_TRUE(OnlyOf(lines[i], kLetterBlocks));
  }
  // The third line: block letters, then a credit in words.
  const std::string& third = lines[2];
  const auto credit = std::find_if(third.begin(), third.end(), [](char c) {
    // The cast matters: block bytes lie above 7Fh and may be negative as plain char, which isalpha
    // does not accept.
    return std::isalpha(static_cast<unsigned char>(c));
  });
  ASSERT_NE(credit, third.end());
  EXPECT_TRUE(OnlyOf(std::string(third.begin(), credit), kLetterBlocks));
  EXPECT_GT(std::count_if(credit, third.end(),
                          [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }),
            3);
}

TEST(ShippedExitText, SixthLineIsEmpty) {
  const auto lines = SplitLines(ShippedText());
  ASSERT_EQ(lines.size(), 24u);
  // An empty line shows up as two LF CR pairs in a row.
  EXPECT_EQ(lines[5], "");
}

TEST(ShippedExitText, MagazineAndGroupLinesAreIndented) {
  const auto lines = SplitLines(ShippedText());
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(LeadingBlanks(lines[6]), 22u);
  EXPECT_NE(lines[6].find("KVT"), std::string::npos);
  EXPECT_NE(lines[6].find('8'), std::string::npos);
  EXPECT_EQ(LeadingBlanks(lines[23]), 23u);
  EXPECT_NE(lines[23].find("Quorvel"), std::string::npos);
}

// Lines 8 to 23 are blocks and shades, apart from one short artist's mark.
TEST(ShippedExitText, PictureIsBlocksCarryingOneSmallMark) {
  const auto lines = SplitLines(ShippedText());
  ASSERT_EQ(lines.size(), 24u);
  std::vector<std::string> marks;
  std::size_t block_cells = 0;
  for (std::size_t i = 7; i < 23; ++i) {
    const std::string& line = lines[i];
    std::size_t at = 0;
    while (at < line.size()) {
      // Each pass counts the blocks up to the next foreign byte, then takes the run of foreign
      // bytes as a mark. With # as a block, "##ab ##" gives 2 blocks, the mark "ab", then 2 more.
      // Blanks are in the picture set, so a mark with a blank inside would count as two.
      const auto mark_start = line.find_first_not_of(kPictureBlocks, at);
      block_cells += std::count_if(line.begin() + static_cast<std::ptrdiff_t>(at),
                                   mark_start == std::string::npos
                                       ? line.end()
                                       : line.begin() + static_cast<std::ptrdiff_t>(mark_start),
                                   [](char c) { return c != ' '; });
      if (mark_start == std::string::npos) break;
      const auto mark_end = line.find_first_of(kPictureBlocks, mark_start);
      marks.push_back(line.substr(mark_start, mark_end - mark_start));
      // A mark that reaches the line's end has no block after it, so the scan of this line is
      // over.
      at = mark_end == std::string::npos ? line.size() : mark_end;
    }
  }
  // Has to stop the test on failure, because the checks below read marks[0].
  ASSERT_EQ(marks.size(), 1u) << "the picture holds more than the artist's mark";
  EXPECT_LE(marks[0].size(), 8u);
  EXPECT_TRUE(std::any_of(marks[0].begin(), marks[0].end(),
                          [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }));
  EXPECT_GT(block_cells, 300u) << "the picture is mostly blocks";
}

}  // namespace
}  // namespace kvt8::data
