// The viewer layout against the frame picture: every field lands in the room
// the frame leaves for it, and the text window covers the frame's blank rows.
#include <gtest/gtest.h>

#include <string>

#include "data/shipped_data.h"
#include "screen_image_cells.h"

namespace kvt8::data {
namespace {

using testing::AttrAt;
using testing::CharAt;

// Field order of the 14-byte record.
enum Field : std::size_t {
  kBodyAttr,
  kTitleAttr,
  kWriterAttr,
  kCounterAttr,
  kWindowTop,
  kWindowLeft,
  kWindowBottom,
  kWindowRight,
  kTitleRow,
  kTitleCol,
  kWriterRow,
  kWriterCol,
  kCounterRow,
  kCounterCol,
};

int At(Field field) { return Shipped().viewer_layout[field]; }
screen::ScreenImageView Frame() { return Shipped().viewer_frame_image; }

// The layout counts from 1, the frame from 0.
std::uint8_t FrameChar(int row1, int col1) { return CharAt(Frame(), row1 - 1, col1 - 1); }

struct FieldCase {
  const char* name;
  Field row;
  Field col;
  std::uint8_t before;          // the frame cell just left of the field
  int cells;                    // room up to the next frame character
  std::uint8_t closing_corner;  // the frame character right after the room
};

TEST(ShippedViewerLayout, HeaderFieldsFitTheRoomTheFrameLeaves) {
  const FieldCase fields[] = {
      {"title", kTitleRow, kTitleCol, ' ', 23, 0xDA},
      {"writer", kWriterRow, kWriterCol, ' ', 20, 0xDA},
      {"current-line counter", kCounterRow, kCounterCol, 0xDA, 5, ':'},
  };
  for (const FieldCase& field : fields) {
    SCOPED_TRACE(field.name);
    const int row = At(field.row);
    const int col = At(field.col);
    ASSERT_GE(row, 1);
    ASSERT_GE(col, 2);
    EXPECT_EQ(FrameChar(row, col - 1), field.before);
    for (int i = 0; i < field.cells; ++i) EXPECT_EQ(FrameChar(row, col + i), ' ');
    EXPECT_EQ(FrameChar(row, col + field.cells), field.closing_corner);
  }
}

TEST(ShippedViewerLayout, TotalCounterSitsBetweenTheSeparatorAndTheCorner) {
  const int row = At(kCounterRow);
  const int total = At(kCounterCol) + 6;
  EXPECT_EQ(FrameChar(row, total - 1), ':');
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(FrameChar(row, total + i), ' ');
    EXPECT_EQ(AttrAt(Frame(), row - 1, total - 1 + i), 0x05);
  }
  EXPECT_EQ(total + 4, 79);
  EXPECT_EQ(FrameChar(row, total + 5), 0xBF);
}

TEST(ShippedViewerLayout, TextWindowCoversTheRowsBetweenTheRules) {
  const int top = At(kWindowTop);
  const int bottom = At(kWindowBottom);
  EXPECT_EQ(At(kWindowLeft), 1);
  EXPECT_EQ(At(kWindowRight), screen::kColumns);
  ASSERT_GE(top, 2);
  ASSERT_LE(bottom, screen::kRows - 1);
  EXPECT_EQ(FrameChar(top - 1, 1), 0xC0) << "the header's lower rule just above";
  EXPECT_EQ(FrameChar(bottom + 1, 1), 0xDA) << "the bottom rule just below";
  for (int row = top; row <= bottom; ++row) {
    for (int col = 1; col <= screen::kColumns; ++col) ASSERT_EQ(FrameChar(row, col), ' ');
  }
}

// Capitals are drawn with bit 3 set and the rest with it cleared, so the base
// colours must leave bit 3 free; no colour may blink.
TEST(ShippedViewerLayout, ColoursLeaveRoomForBrightCapitals) {
  for (const Field field : {kTitleAttr, kWriterAttr}) EXPECT_EQ(At(field) & 0x08, 0);
  for (const Field field : {kBodyAttr, kTitleAttr, kWriterAttr, kCounterAttr}) {
    EXPECT_EQ(At(field) & 0x80, 0);
    EXPECT_NE(At(field) & 0x0F, 0) << "visible on a black background";
  }
}

}  // namespace
}  // namespace kvt8::data
