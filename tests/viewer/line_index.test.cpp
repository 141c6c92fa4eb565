#include "viewer/line_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "viewer_test_support.h"

namespace kvt8::viewer {
namespace {

using testing::Bytes;
using testing::IndexedText;

struct TextCase {
  const char* name;
  std::string file;
  std::string text;          // the article text: file, maybe CR LF, zero word
  std::vector<long> starts;  // the start of every line, 0 to LastLine
};

class LineIndexOfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LineIndexOfText, HoldsEveryLineAndNoMore) {
  const TextCase& c = GetParam();
  const IndexedText article(c.file);
  EXPECT_EQ(article.text, Bytes(c.text));
  ASSERT_EQ(article.Lines().LastLine(), c.starts.size() - 1);
  for (std::size_t n = 0; n < c.starts.size(); ++n) {
    EXPECT_EQ(article.StartOf(static_cast<std::uint16_t>(n)), c.starts[n]) << "line " << n;
  }
  // The record after the last line, and anything beyond, is no line.
  EXPECT_EQ(article.StartOf(static_cast<std::uint16_t>(c.starts.size())), -1);
  EXPECT_EQ(article.StartOf(0xFFFF), -1);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, LineIndexOfText,
    ::testing::Values(
        TextCase{"EmptyFileIsOneEmptyLine", "", "\r\n\0\0"s, {0}},
        TextCase{"ThreeLettersGetALineEnd", "abc", "abc\r\n\0\0"s, {0}},
        TextCase{"ThreeLettersAndLfGetNothing", "abc\n", "abc\n\0\0"s, {0}},
        TextCase{"LfOnlyLines", "ab\ncd\n\nef", "ab\ncd\n\nef\r\n\0\0"s, {0, 3, 6, 7}},
        TextCase{
            "CrLfLines", "ab\r\ncd\r\n\r\nef\r\n", "ab\r\ncd\r\n\r\nef\r\n\0\0"s, {0, 4, 8, 10}},
        TextCase{"CrInsideALineDividesNothing", "a\rb\rc\nd\n", "a\rb\rc\nd\n\0\0"s, {0, 6}},
        TextCase{
            "ZeroAfterLfEndsTheText", "ab\ncd\n\0ef\ngh\n"s, "ab\ncd\n\0ef\ngh\n\0\0"s, {0, 3}},
        TextCase{"LineCutByZeroIsNoLine", "ab\ncd\0ef\ngh\n"s, "ab\ncd\0ef\ngh\n\0\0"s, {0}},
        // No line at all before the zero byte: one empty line, the text's final LF.
        TextCase{"ZeroBeforeFirstLfIsOneEmptyLine", "ab\0cd\nef"s, "ab\0cd\nef\r\n\0\0"s, {9}},
        TextCase{"ZeroFirstIsOneEmptyLine", "\0\n"s, "\0\n\0\0"s, {1}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(LineIndex, ZeroBeforeFirstLfReadsAsAnEmptyLine) {
  const IndexedText article("ab\0cd\nef"s);
  const auto line = article.Lines().LookupLine(0);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->front(), kLf);
}

// One first line of `first_line_bytes` (LF included), then lines of 10 bytes
// "Lnnnnnnnn\n" up to `total` bytes.
std::string LongThenShort(std::size_t first_line_bytes, std::size_t total) {
  std::string text(first_line_bytes - 1, 'x');
  text += '\n';
  for (int i = 1; text.size() < total; ++i) {
    std::string number = std::to_string(i);
    text += 'L' + std::string(8 - number.size(), '0') + number + '\n';
  }
  return text;
}

struct WindowCase {
  std::size_t first_line_bytes;
  std::size_t lines_in_first_window;  // records of window 0
  std::uint16_t second_window_start;  // first start word of window 1
};

class IndexWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(IndexWindows, SecondWindowBeginsAfterTheLineEndingAtOrPast64511) {
  const WindowCase& c = GetParam();
  const IndexedText article(LongThenShort(c.first_line_bytes, 140000));
  const auto& index = article.index;
  ASSERT_EQ(index[1], c.lines_in_first_window);
  const std::size_t second_count_word = 2 + c.lines_in_first_window;
  EXPECT_GT(index[second_count_word], 0);
  EXPECT_EQ(index[second_count_word + 1], c.second_window_start);

  // Lookups on both sides of the window's first record find the true starts.
  const int first_of_second = static_cast<int>(c.lines_in_first_window);
  const auto from = static_cast<std::uint16_t>(std::max(1, first_of_second - 2));
  for (std::uint16_t n = from; n <= first_of_second + 2; ++n) {
    const long start = article.StartOf(n);
    ASSERT_GT(start, 0);
    EXPECT_EQ(article.text[static_cast<std::size_t>(start) - 1], kLf) << "line " << n;
    EXPECT_EQ(article.text[static_cast<std::size_t>(start)], 'L') << "line " << n;
  }
  EXPECT_EQ(article.StartOf(static_cast<std::uint16_t>(first_of_second)),
            64512 + c.second_window_start);
}

INSTANTIATE_TEST_SUITE_P(Offsets, IndexWindows,
                         ::testing::Values(
                             // LF at 64,511: the next line starts at 64,512, word 0 of window 1.
                             WindowCase{64512, 1, 0},
                             // LF at 64,510: line 1 starts at 64,511 in window 0, ends at 64,520.
                             WindowCase{64511, 2, 9},
                             // Short lines throughout: line 6,451 ends at 64,519.
                             WindowCase{10, 6452, 8}));

TEST(LineIndex, LinesLongerThanAWindowStillGetTheirTrueStarts) {
  // A line whose LF lies past offset 65,535 of its window, and one spanning
  // several windows.
  std::string text =
      "head\n" + std::string(70000, 'a') + "\nnext\n" + std::string(200000, 'b') + "\nlast\n";
  const IndexedText article(text);
  ASSERT_EQ(article.Lines().LastLine(), 4);
  const std::vector<long> starts = {0, 5, 70006, 70011, 270012};
  for (std::uint16_t n = 0; n < starts.size(); ++n) EXPECT_EQ(article.StartOf(n), starts[n]);
}

struct CapacityCase {
  int lines;
  std::uint16_t last_line;
};

class IndexCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(IndexCapacity, KeepsTheLinesThatFitAndNeverWritesPastTheTable) {
  const CapacityCase& c = GetParam();
  std::string file;
  for (int i = 0; i < c.lines; ++i) file += "a\n";
  std::vector<std::uint8_t> text = Bytes(file);
  text.resize(text.size() + kTextSuffixBytes);
  text.resize(TerminateText(text, file.size()));

  // The table followed by guard words that must stay untouched.
  std::vector<std::uint16_t> words(kIndexWords + 64, 0xBEEF);
  BuildLineIndex(text, LineIndex(words.data(), kIndexWords));
  for (std::size_t i = kIndexWords; i < words.size(); ++i) ASSERT_EQ(words[i], 0xBEEF);

  const ArticleLines lines(text, ConstLineIndex(words.data(), kIndexWords));
  ASSERT_EQ(lines.LastLine(), c.last_line);
  const auto last = lines.LookupLine(c.last_line);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->data() - text.data(), 2 * long{c.last_line});
  EXPECT_FALSE(lines.LookupLine(static_cast<std::uint16_t>(c.last_line + 1)).has_value());
}

INSTANTIATE_TEST_SUITE_P(Lines, IndexCapacity,
                         ::testing::Values(CapacityCase{16381, 16380},  // the designed limit
                                           CapacityCase{16382,
                                                        16381},  // no room for the final record
                                           CapacityCase{40000, 16381}));

}  // namespace
}  // namespace kvt8::viewer
