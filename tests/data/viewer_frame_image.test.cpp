// The viewer's frame picture: its header row with labels and empty fields, the
// shaded rules, the blank text window and the title line at the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/shipped_data.h"
#include "screen_image_cells.h"

namespace kvt8::data {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::RowText;

// Compares the viewer's frame picture cell by cell with what each row should hold. Parts with
// fixed contents are written as CellRun tables and go through ExpectRuns, which checks both
// character and colour. The two rules and the title line may vary in detail, so their tests check
// properties instead: which glyphs occur, how the brightness falls off, and where the tags end.
// All tests read the same shipped image and change nothing.
screen::ScreenImageView Frame() { return Shipped().viewer_frame_image; }

// A run stays in one row: ExpectRuns only counts the column up, so first plus the length of text
// must not pass 80.
struct CellRun {
  int row;
  int first;
  std::string text;   // one character per cell
  std::uint8_t attr;  // of every cell of the run
};

void ExpectRuns(const std::vector<CellRun>& runs) {
  for (const CellRun& run : runs) {
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      const int column = run.first + static_cast<int>(i);
      SCOPED_TRACE("row " + std::to_string(run.row) + ", column " + std::to_string(column));
      // The cast is needed where char is signed: '\xDA' would otherwise be negative and never
      // equal the byte 0xDA.
      EXPECT_EQ(CharAt(Frame(), run.row, column), static_cast<std::uint8_t>(run.text[i]));
      EXPECT_EQ(AttrAt(Frame(), run.row, column), run.attr);
    }
  }
}

TEST(ShippedViewerFrameImage, HeaderRowHoldsLabelsAndEmptyFields) {
  // The runs join up without a gap and cover all 80 columns: "rticle :" fills 3 to 10, for
  // example, and the 25 blanks after it fill 11 to 35.
  ExpectRuns({
      {0, 0, "\xDA ", 0x0F},
      {0, 2, "A", 0x0C},
      {0, 3, "rticle :", 0x04},
      {0, 11, std::string(25, ' '), 0x0F},
      {0, 36, "\xDA ", 0x0F},
      {0, 38, "W", 0x0C},
      {0, 39, "riter :", 0x04},
      {0, 46, std::string(21, ' '), 0x0F},
      {0, 67, "\xDA", 0x0F},
      {0, 68, "     ", 0x05},
      {0, 73, ":", 0x0D},
      {0, 74, "     ", 0x05},
      {0, 79, "\xBF", 0x0F},
  });
}

TEST(ShippedViewerFrameImage, TextWindowRowsAreBlankWhite) {
  for (int row = 2; row <= 22; ++row) ExpectRuns({{row, 0, std::string(80, ' '), 0x0F}});
}

TEST(ShippedViewerFrameImage, RulesHaveTheirCornersAndJoints) {
  ExpectRuns({
      {1, 0, "\xC0\xC4 ", 0x0F},
      {1, 36, "\xC1", 0x0F},
      {1, 67, "\xC1", 0x0F},
      {1, 79, "\xD9", 0x0F},
      {23, 0, "\xDA", 0x0F},
      {23, 79, "\xBF", 0x0F},
  });
  EXPECT_EQ(CharAt(Frame(), 1, 6), 0xFA);
}

// Each rule is lines broken by a few dashes, and one dot at most; the joints
// are row 1's alone.
TEST(ShippedViewerFrameImage, RulesAreLinesDashesAndOneDot) {
  struct RuleCase {
    int row;
    int first;
    std::set<int> joints;
  };
  // Row 1 starts at column 3 because its corner piece takes columns 0 to 2; row 23 has only its
  // corner at column 0. Column 79 is a corner in both, so the scan ends at 78.
  for (const RuleCase& rule : {RuleCase{1, 3, {36, 67}}, RuleCase{23, 1, {}}}) {
    SCOPED_TRACE("row " + std::to_string(rule.row));
    int dashes = 0;
    int dots = 0;
    for (int column = rule.first; column <= 78; ++column) {
      const auto c = CharAt(Frame(), rule.row, column);
      if (rule.joints.contains(column)) {
        EXPECT_EQ(c, 0xC1);
        continue;
      }
      EXPECT_TRUE(c == 0xC4 || c == '-' || c == 0xFA) << "column " << column;
      dashes += c == '-' ? 1 : 0;
      dots += c == 0xFA ? 1 : 0;
    }
    EXPECT_GT(dashes, 0);
    EXPECT_LE(dots, 1);
  }
}

// The rules fade from white at corners and joints, through light grey beside
// them, to dark grey between: a cell is never brighter than one nearer a white cell.
TEST(ShippedViewerFrameImage, RulesFadeAwayFromCornersAndJoints) {
  // Any other colour gives -1, which the ASSERT_GE below turns into a failure.
  const auto brightness = [](std::uint8_t attr) {
    return attr == 0x0F ? 2 : attr == 0x07 ? 1 : attr == 0x08 ? 0 : -1;
  };
  // Row 1 keeps white on its corner piece up to column 2, as the header demands.
  for (const auto& [row, first] : {std::pair{1, 3}, std::pair{23, 1}}) {
    std::vector<int> whites;
    for (int column = 0; column < 80; ++column) {
      const auto c = CharAt(Frame(), row, column);
      // White cells are found by glyph, not by colour: whatever is no line, dash, dot or blank is
      // a corner or joint. Row 1 should give 0, 36, 67 and 79, row 23 only 0 and 79.
      if (c != 0xC4 && c != '-' && c != 0xFA && c != ' ') whites.push_back(column);
    }
    std::vector<int> distance(80);
    for (int column = 0; column < 80; ++column) {
      // 80 is more than any distance within the row, so the first white cell always replaces it.
      // Column 50 of row 1 is 14 from the joint at 36 and 17 from the one at 67, so it gets 14.
      int nearest = 80;
      for (const int white : whites) nearest = std::min(nearest, std::abs(column - white));
      distance[static_cast<std::size_t>(column)] = nearest;
    }
    int dark = 0;
    // Starting at first leaves out columns 1 and 2 of row 1, which are white though they are no
    // corner and would fail the test for distance 1.
    for (int column = first; column < 80; ++column) {
      const int level = brightness(AttrAt(Frame(), row, column));
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      ASSERT_GE(level, 0);
      const auto d = distance[static_cast<std::size_t>(column)];
      if (d == 0) {
        EXPECT_EQ(level, 2);
      } else if (d == 1) {
        EXPECT_EQ(level, 1);
      }
      for (int other = first; other < 80; ++other) {
        // Only strictly nearer cells are compared, so two cells at the same distance may differ in
        // brightness.
        if (distance[static_cast<std::size_t>(other)] < d) {
          EXPECT_GE(brightness(AttrAt(Frame(), row, other)), level) << "column " << other;
        }
      }
      dark += level == 0 ? 1 : 0;
    }
    EXPECT_GT(dark, 40) << "row " << row;
  }
}

TEST(ShippedViewerFrameImage, BottomRowCarriesTheTitleLineBetweenTags) {
  ExpectRuns({
      {24, 0, "\xC0\xC4", 0x0F},
      {24, 2, std::string(15, ' '), 0x07},
      {24, 65, std::string(13, ' '), 0x07},
      {24, 78, "\xC4\xD9", 0x0F},
  });
  const std::string line = RowText(Frame(), 24, 17, 64);
  // The first ']' closes the left tag and the last '[' opens the right one. With a single tag they
  // would come in the wrong order, and the ASSERT_LT below stops before the title's length is
  // worked out by subtraction.
  const auto left_tag_end = line.find(']');
  const auto right_tag_start = line.rfind('[');
  ASSERT_EQ(line.front(), '[');
  ASSERT_EQ(line.back(), ']');
  ASSERT_LT(left_tag_end, right_tag_start);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The brackets count as part of their tags and are white too; only the text between the tags
    // is light grey.
    const bool in_tag = i <= left_tag_end || i >= right_tag_start;
    EXPECT_EQ(AttrAt(Frame(), 24, 17 + static_cast<int>(i)), in_tag ? 0x0F : 0x07)
        << "column " << 17 + i;
  }
  const std::string title = line.substr(left_tag_end + 1, right_tag_start - left_tag_end - 1);
  EXPECT_NE(title.find("KVT"), std::string::npos);
  EXPECT_NE(title.find_first_not_of(' '), std::string::npos);
}

TEST(ShippedViewerFrameImage, UsesOnlyTheFrameColours) {
  // Looks at colours alone, whatever the glyph, so a stray attribute under a blank cell fails as
  // well.
  const std::set<std::uint8_t> allowed = {0x04, 0x05, 0x07, 0x08, 0x0C, 0x0D, 0x0F};
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      EXPECT_TRUE(allowed.contains(AttrAt(Frame(), row, column)))
          << "row " << row << ", column " << column;
    }
  }
}

}  // namespace
}  // namespace kvt8::data
