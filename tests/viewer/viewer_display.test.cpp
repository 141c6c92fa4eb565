/*
 * Checks what the viewer's display code leaves on the text screen for a given article text and
 * layout. Each drawing test builds a DrawnViewer, which indexes the text, runs the draw calls once
 * in a fixed order and keeps both the resulting screen and the frame picture. The tests then
 * compare cells with expected text and attributes, or with the frame where nothing should have
 * been drawn. Expected columns and rows count from 0, while the layout bytes that place things
 * count from 1. Parameterized cases cover tabs, header fields, counters and header placement; the
 * last test calls TabWidth directly.
 */
#include "viewer/viewer_display.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer_test_support.h"

namespace kvt8::viewer {
namespace {

using testing::IndexedText;
using testing::RowText;

constexpr int kFirstWindowRow = 2;  // screen row (from 0) of the window's first row

// Draws the whole viewer for `text` as an article is opened, then the window.
struct DrawnViewer {
  // The constructor does all the drawing, so a test only reads the members afterwards. `scroll`
  // counts lines down from the first body line, not from the start of the text.
  explicit DrawnViewer(const std::string& text,
                       std::array<std::uint8_t, 14> layout = testing::kLayoutBytes, int scroll = 0)
      : article(text), frame(testing::PatternFrame()) {
    // The display is local, but the frame and screen it is given are members, so they outlive it
    // and can be compared cell by cell.
    ViewerDisplay display(screen, frame, ViewerLayout::FromBytes(layout), article.Lines());
    display.DrawViewerFrame();
    display.DrawTitleLine();
    display.DrawWriterLine();
    first_body_line = display.FirstBodyLine();
    // The top line must be set before the current-line counter and the window are drawn, because
    // both show it: with the first body line at 4 and a scroll of 123 the top line is 127 and the
    // counter reads 123.
    display.SetTopLine(static_cast<std::uint16_t>(first_body_line + scroll));
    display.DrawTotalLines();
    display.DrawCurrentLine();
    display.DrawTextWindow();
  }
  IndexedText article;
  screen::ScreenImage frame;
  screen::TextScreen screen;
  std::uint16_t first_body_line = 0;
};

const std::string kHeader = "\r\n\r\nArticle :;Title\r\nWriter :;Someone\r\n";

struct BodyCase {
  const char* name;
  std::string body_line;
  std::string shown;  // the row's 80 cells
};

// Takes at most 80 characters: the subtraction is unsigned, so a longer text would wrap to a huge
// count and make the string constructor throw.
std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class BodyLine : public ::testing::TestWithParam<BodyCase> {};

// The tested line is followed by "next", so text that wrapped or a line ending taken wrongly would
// show up in the second window row.
TEST_P(BodyLine, ShowsAsOneRowOf80CellsInTheBodyAttribute) {
  const BodyCase& c = GetParam();
  const DrawnViewer viewer(kHeader + c.body_line + "\r\nnext\r\n");
  EXPECT_EQ(RowText(viewer.screen, kFirstWindowRow), c.shown);
  // Never wrapped: the next row starts with the next line.
  EXPECT_EQ(RowText(viewer.screen, kFirstWindowRow + 1), Padded("next"));
  // All 80 cells are checked, so the blanks after the text must carry the body attribute too, not
  // the frame's.
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(viewer.screen.AttributeAt(kFirstWindowRow, column), 0x03) << column;
  }
}

// A tab fills up to the next multiple of 8: after "ab" it stands at column 2 and gives 6 blanks.
// After 75 letters it needs 5, which fill columns 75 to 79 exactly, so the "z" behind it has no
// cell left. In the 79-letter case "y" takes column 79 and "z" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Rules, BodyLine,
    ::testing::Values(BodyCase{"TabFirstIsEightBlanks", "\tText", Padded("        Text")},
                      BodyCase{"TabAfterTwoIsSixBlanks", "ab\tc", Padded("ab      c")},
                      BodyCase{"TabAfterSevenIsOneBlank", "abcdefg\tc", Padded("abcdefg c")},
                      BodyCase{"CrHidesTheRestOfTheLine", "seen\rhidden", Padded("seen")},
                      BodyCase{"EmptyLineIsAllBlank", "", Padded("")},
                      BodyCase{"OnlyTheFirst80Show", std::string(79, 'x') + "yz",
                               std::string(79, 'x') + "y"},
                      BodyCase{"ATabNeverSpillsPastTheRow", std::string(75, 'x') + "\tz",
                               std::string(75, 'x') + "     "},
                      BodyCase{"EveryOtherByteIsAGlyph", "\x01\x7f\x80\xfe\xff\x0c",
                               Padded("\x01\x7f\x80\xfe\xff\x0c")}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Moves the window off column 0, since with a full-width window screen columns and window columns
// are the same and the two ways of counting tabs could not be told apart.
TEST(TextWindow, TabStopsFollowScreenColumnsNotWindowColumns) {
  auto layout = testing::kLayoutBytes;
  layout[5] = 4;   // window from column 4 (screen column 3)
  // Column 78 counted from 1 is screen column 77, so the window covers columns 3 to 77, which is
  // 75 cells.
  layout[7] = 78;  // to column 78: a TAB at its end may not fit
  const DrawnViewer viewer(kHeader + "\tab\r\n" + std::string(72, 'x') + "\tz\r\n", layout);
  // Screen column 3: 5 blanks reach the stop at 8.
  EXPECT_EQ(RowText(viewer.screen, kFirstWindowRow, 3, 8), "     ab ");
  // After 72 cells the TAB falls at screen column 75 and needs 5; 3 are left.
  EXPECT_EQ(RowText(viewer.screen, kFirstWindowRow + 1, 3, 75), std::string(72, 'x') + "   ");
  // Outside the window the frame stays, beside the TAB that did not fit too.
  for (const int row : {kFirstWindowRow, kFirstWindowRow + 1}) {
    // Column 2 is just left of the window, 78 and 79 just right of it. The second row's tab would
    // reach column 79 if it were not cut at the window's edge.
    for (const int column : {2, 78, 79}) {
      EXPECT_EQ(viewer.screen.CharacterAt(row, column), viewer.frame[screen::OffsetOf(row, column)])
          << row << "," << column;
    }
  }
}

TEST(TextWindow, LinesPastTheLastAreBlankRows) {
  const DrawnViewer viewer(kHeader + "only\r\n");
  EXPECT_EQ(RowText(viewer.screen, kFirstWindowRow), Padded("only"));
  // Row 22 is included, so the blanks must replace the frame picture in every row checked below
  // the text.
  for (int row = kFirstWindowRow + 1; row <= 22; ++row) {
    EXPECT_EQ(RowText(viewer.screen, row), Padded("")) << row;
  }
}

struct HeaderCase {
  const char* name;
  std::string title_line;
  std::string writer_line;
  // A shown text shorter than its field means that the remaining cells must still be the frame's,
  // not blanks; an empty string therefore demands an untouched field.
  std::string title_shown;   // cells from the title's column (13) to the box corner
  std::string writer_shown;  // cells from the writer's column (47) to the box corner
};

class HeaderLine : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLine, ShowsFromAfterItsLabelWithCapitalsBright) {
  const HeaderCase& c = GetParam();
  const DrawnViewer viewer("\r\n\r\n" + c.title_line + "\r\n" + c.writer_line + "\r\nbody\r\n");
  const auto& screen = viewer.screen;
  const auto& frame = viewer.frame;
  // Walks one header field cell by cell. A cell is two bytes, character then attribute, hence the
  // offset + 1u. Capitals must have bit 0x08 added, so in the title "B" has 0x0C and "i" has 0x04.
  const auto check_field = [&](int column, const std::string& shown, int cells,
                               std::uint8_t attribute) {
    for (int i = 0; i < cells; ++i) {
      const auto offset = screen::OffsetOf(0, column + i);
      if (i < static_cast<int>(shown.size())) {
        const auto character = static_cast<std::uint8_t>(shown[static_cast<std::size_t>(i)]);
        EXPECT_EQ(screen[offset], character) << column + i;
        const bool capital = character >= 'A' && character <= 'Z';
        EXPECT_EQ(screen[offset + 1u], capital ? (attribute | 0x08) : attribute) << column + i;
      } else {
        EXPECT_EQ(screen[offset], frame[offset]) << column + i;  // the frame's own cell
        EXPECT_EQ(screen[offset + 1u], frame[offset + 1u]) << column + i;
      }
    }
  };
  // The title field has 23 cells, columns 13 to 35, and the writer field 20, columns 47 to 66, so
  // the cells at 36 and 67 are the first ones beyond them.
  check_field(13, c.title_shown, 23, 0x04);
  check_field(47, c.writer_shown, 20, 0x05);
  // The box corners after the fields are never drawn over.
  EXPECT_EQ(screen[screen::OffsetOf(0, 36)], frame[screen::OffsetOf(0, 36)]);
  EXPECT_EQ(screen[screen::OffsetOf(0, 67)], frame[screen::OffsetOf(0, 67)]);
}

// The labels "Article :" and "Writer :" take 9 and 8 bytes, and one semicolon right after them is
// dropped. So "Article :;;a" shows ";a", and "Article : x" keeps its blank. "Article" and
// "Writer:" have 7 bytes each, fewer than their labels, and draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, HeaderLine,
    ::testing::Values(
        HeaderCase{"SemicolonAfterTheLabelIsSkipped", "Article :;Big Title 2", "Writer :;Jo Doe",
                   "Big Title 2", "Jo Doe"},
        HeaderCase{"AnyOtherTenthByteIsShown", "Article : x", "Writer :Zed", " x", "Zed"},
        HeaderCase{"OnlyOneSemicolonIsSkipped", "Article :;;a", "Writer :;;b", ";a", ";b"},
        HeaderCase{"TabIsACharacterInTheHeader", "Article :;a\tb", "Writer :;\tc", "a\tb", "\tc"},
        HeaderCase{"CrEndsTheField", "Article :;Seen\rnot", "Writer :;Me\rnot", "Seen", "Me"},
        HeaderCase{"OverlongTextIsCutAtItsField", "Article :;" + std::string(40, 'T'),
                   "Writer :;" + std::string(40, 'w'), std::string(23, 'T'), std::string(20, 'w')},
        HeaderCase{"ALineTooShortForItsLabelShowsNothing", "Article", "Writer:", "", ""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct CounterCase {
  const char* name;
  int body_lines;
  int scroll;
  std::string current;  // 5 cells from column 68
  std::string total;    // 5 cells from column 74
};

class Counters : public ::testing::TestWithParam<CounterCase> {};

// The current counter is the top line less the first body line; the total is the last line less
// the first body line. Both count from 0, so 200 body lines give a total of 199.
TEST_P(Counters, CurrentRightAlignedTotalLeftAligned) {
  const CounterCase& c = GetParam();
  const DrawnViewer viewer(testing::ArticleWithBody(c.body_lines), testing::kLayoutBytes, c.scroll);
  EXPECT_EQ(RowText(viewer.screen, 0, 68, 5), c.current);
  EXPECT_EQ(RowText(viewer.screen, 0, 74, 5), c.total);
  for (int column : {68, 69, 70, 71, 72, 74, 75, 76, 77, 78}) {
    EXPECT_EQ(viewer.screen.AttributeAt(0, column), 0x02) << column;
  }
  // The cell between the counters keeps the frame's separator.
  EXPECT_EQ(viewer.screen[screen::OffsetOf(0, 73)], viewer.frame[screen::OffsetOf(0, 73)]);
  EXPECT_EQ(viewer.screen[screen::OffsetOf(0, 73) + 1u],
            viewer.frame[screen::OffsetOf(0, 73) + 1u]);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Counters,
    ::testing::Values(CounterCase{"AtTheTop", 1, 0, "    0", "0    "},
                      CounterCase{"ThreeDigits", 200, 123, "  123", "199  "},
                      CounterCase{"FourDigitTotal", 1235, 0, "    0", "1234 "},
                      CounterCase{"FiveDigitTotal", 12346, 12345, "12345", "12345"},
                      // The header alone: the last line is one before the body.
                      CounterCase{"NoBodyShowsANegativeTotal", 0, 0, "    0", "-1   "}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Counters, AnEmptyArticleShowsMinusFour) {
  const DrawnViewer viewer("");
  EXPECT_EQ(RowText(viewer.screen, 0, 74, 5), "-4   ");
}

struct PlacementCase {
  std::uint8_t title_row, title_col, writer_row, writer_col;
  std::uint16_t first_body_line;
};

class HeaderPlacement : public ::testing::TestWithParam<PlacementCase> {};

// A header part placed at row 0, column 0 takes up no lines. In the expected values the title
// accounts for three lines and the writer for one: both give 4, the title alone 3, the writer
// alone 1 and neither 0.
TEST_P(HeaderPlacement, DecidesTheFirstBodyLine) {
  const PlacementCase& c = GetParam();
  auto layout = testing::kLayoutBytes;
  layout[8] = c.title_row;
  layout[9] = c.title_col;
  layout[10] = c.writer_row;
  layout[11] = c.writer_col;
  const DrawnViewer viewer("zero\r\none\r\nArticle :;T\r\nWriter :;W\r\nfour\r\n", layout);
  EXPECT_EQ(viewer.first_body_line, c.first_body_line);
  // Indexed by line number, so the first window row must show exactly the line that FirstBodyLine
  // names.
  const char* names[] = {"zero", "one", "Article :;T", "Writer :;W", "four"};
  EXPECT_EQ(RowText(viewer.screen, kFirstWindowRow), Padded(names[c.first_body_line]));
}

INSTANTIATE_TEST_SUITE_P(Layouts, HeaderPlacement,
                         ::testing::Values(PlacementCase{1, 14, 1, 48, 4},
                                           PlacementCase{1, 14, 0, 0, 3},
                                           PlacementCase{0, 0, 1, 48, 1},
                                           PlacementCase{0, 0, 0, 0, 0}));

TEST(HeaderLine, TheBaseAttributeLosesItsBrightBitOnEverythingButCapitals) {
  auto layout = testing::kLayoutBytes;
  // With the usual 0x04, adding the bright bit for capitals would be enough to pass; starting from
  // 0x0C shows that the bit is also cleared for small letters, blanks and digits.
  layout[1] = 0x0C;  // title attribute given bright
  layout[2] = 0x0D;  // writer attribute given bright
  const DrawnViewer viewer("\r\n\r\nArticle :;Ab 1\r\nWriter :;Cd\r\nbody\r\n", layout);
  const auto attribute_at = [&](int column) {
    return viewer.screen[screen::OffsetOf(0, column) + 1u];
  };
  EXPECT_EQ(attribute_at(13), 0x0C);  // A
  EXPECT_EQ(attribute_at(14), 0x04);  // b
  EXPECT_EQ(attribute_at(15), 0x04);  // blank
  EXPECT_EQ(attribute_at(16), 0x04);  // 1
  EXPECT_EQ(attribute_at(47), 0x0D);  // C
  EXPECT_EQ(attribute_at(48), 0x05);  // d
}

TEST(HeaderPlacement, AMissingTitleLineDrawsNothingButCountsAllTheSame) {
  const DrawnViewer viewer("one line\r\n");
  EXPECT_EQ(viewer.first_body_line, 4);
  for (int column = 13; column < 36; ++column) {
    EXPECT_EQ(viewer.screen[screen::OffsetOf(0, column)],
              viewer.frame[screen::OffsetOf(0, column)]);
  }
}

// A column already on a stop gives a full 8, never 0, so a tab always moves on. Column 77 gives 3,
// since the next stop is 80.
TEST(TabWidth, CountsToTheNextMultipleOfEight) {
  EXPECT_EQ(TabWidth(0), 8);
  EXPECT_EQ(TabWidth(7), 1);
  EXPECT_EQ(TabWidth(8), 8);
  EXPECT_EQ(TabWidth(77), 3);
}

}  // namespace
}  // namespace kvt8::viewer
