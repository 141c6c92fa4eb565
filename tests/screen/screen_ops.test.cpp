/*
 * Checks the text-screen operations against a screen of known bytes, comparing whole screens or
 * images wherever a stray write must show up. One helper supplies the pattern. Most tests work on
 * a bare TextScreen in memory, while the display set-up test needs a Pc on a headless host because
 * it also looks at the cursor.
 */
#include "screen/screen_ops.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/pc.h"
#include "support/headless_host.h"

namespace kvt8::screen {
namespace {

// The byte counter wraps at 256, so offset 300 holds 44. Neighbouring bytes always differ, which
// exposes a copy that lands one byte or one cell off.
TextScreen Patterned() {
  TextScreen screen;
  std::iota(screen.bytes.begin(), screen.bytes.end(), std::uint8_t{0});
  return screen;
}

TEST(ScreenOps, InitTextDisplayBlanksTheScreenAndHidesTheCursor) {
  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  // Starting from a non-blank screen makes the blanking below observable.
  pc.Screen() = Patterned();
  InitTextDisplay(pc);
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      ASSERT_EQ(pc.Screen().CharacterAt(row, col), 0x20);
      ASSERT_EQ(pc.Screen().AttributeAt(row, col), 0x07);
    }
  }
  EXPECT_FALSE(pc.CursorVisible());
  EXPECT_TRUE(host.CursorHidden());
}

TEST(ScreenOps, ShowImageThenSaveScreenGivesTheImage) {
  TextScreen screen;
  const ScreenImage image = Patterned().bytes;
  ShowImage(screen, image);
  // Zeroed first, so the match can only come from what SaveScreen copied.
  ScreenImage saved{};
  SaveScreen(screen, saved);
  EXPECT_EQ(saved, image);
}

struct RectCase {
  int row, col;
  std::uint8_t width, height;
};

TEST(ScreenOps, SaveRectAndRestoreRectPutBackExactlyTheRectangle) {
  const RectCase cases[] = {
      {1, 29, 17, 3},  // 102 bytes
      {3, 63, 17, 3},  // right edge on column 79
      {0, 0, 80, 25},  // the whole screen
      {24, 79, 1, 1},  // the last cell
      {5, 5, 0, 4},    // nothing
  };
  for (const RectCase& c : cases) {
    const TextScreen before = Patterned();
    TextScreen screen = before;
    // Two bytes per cell: 17 by 3 gives 102, and a zero width gives an empty buffer.
    std::vector<std::uint8_t> buffer(std::size_t{c.width} * c.height * 2, 0xEE);
    SaveRect(screen, OffsetOf(c.row, c.col), c.width, c.height, buffer);
    EXPECT_EQ(screen, before);
    // The buffer holds the rectangle's rows back to back, cell by cell.
    std::vector<std::uint8_t> expected;
    for (int r = c.row; r < c.row + c.height; ++r) {
      const auto from = before.bytes.begin() + OffsetOf(r, c.col);
      expected.insert(expected.end(), from, from + 2 * c.width);
    }
    EXPECT_EQ(buffer, expected);
    // Scribble over the rectangle only, then restore.
    for (int r = c.row; r < c.row + c.height; ++r) {
      for (int k = c.col; k < c.col + c.width; ++k) screen.WriteCell(OffsetOf(r, k), 'x', 0x4F);
    }
    RestoreRect(screen, OffsetOf(c.row, c.col), c.width, c.height, buffer);
    // Comparing the whole screen also catches a restore that writes outside the rectangle.
    EXPECT_EQ(screen, before) << c.row << "," << c.col;
  }
}

TEST(ScreenOps, PaintAttributesChangesOnlyThatManyAttributes) {
  for (const std::uint8_t count : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{22}}) {
    const TextScreen before = Patterned();
    TextScreen screen = before;
    PaintAttributes(screen, OffsetOf(1, 2), count, 0x4F);
    int changed = 0;
    for (std::size_t i = 0; i < kScreenBytes; ++i) {
      if (screen[i] == before[i]) continue;
      ++changed;
      EXPECT_EQ(i % 2, 1u) << "a character byte changed";
      EXPECT_EQ(screen[i], 0x4F);
    }
    // An upper bound, since an attribute already equal to 0x4F would not count as changed; the
    // loop below checks that each requested cell was painted.
    EXPECT_LE(changed, count);
    for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(screen[OffsetOf(1, 2) + 2 * k + 1], 0x4F);
  }
}

}  // namespace
}  // namespace kvt8::screen
