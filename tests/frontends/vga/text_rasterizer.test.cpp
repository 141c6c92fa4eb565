/*
 * Checks how a text screen of character and attribute bytes becomes ARGB pixels, and how little is
 * redrawn when the screen changes. The tests fill a TextScreen, hand it to a rasterizer's Update
 * and read the result back through Pixels. Expected colours come from ArgbOf and expected shapes
 * from the font's own GlyphRows, so the drawing is compared with the tables rather than with
 * stored pictures. A rasterizer remembers what it drew last, so the order of Update calls matters:
 * the first draws everything, later ones report just the rows that differ.
 */
#include "frontends/vga/text_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "frontends/vga/vga_font.h"
#include "screen/vga_palette.h"

namespace kvt8::vga {
namespace {

using screen::OffsetOf;
using screen::TextScreen;

// Writes every cell, so that a test starts from known spaces in colour 7 on 0, whatever a new
// TextScreen holds.
TextScreen BlankScreen() {
  TextScreen s;
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column)
      s.WriteCell(OffsetOf(row, column), ' ', 0x07);
  }
  return s;
}

// Pixels lie row by row without gaps, so one step down is kTextWidth entries. The caller keeps x
// and y inside the picture.
std::uint32_t PixelAt(const TextRasterizer& r, int x, int y) {
  return r.Pixels()[static_cast<std::size_t>(y * kTextWidth + x)];
}

TEST(ArgbOf, PacksThePaletteAsOpaqueArgb) {
  EXPECT_EQ(ArgbOf(0), 0xFF000000u);
  EXPECT_EQ(ArgbOf(1), 0xFF0000AAu);  // blue lives in the low byte
  EXPECT_EQ(ArgbOf(6), 0xFFAA5500u);  // brown, not dark yellow
  EXPECT_EQ(ArgbOf(8), 0xFF555555u);
  EXPECT_EQ(ArgbOf(12), 0xFFFF5555u);  // red lives in bits 16 to 23
  EXPECT_EQ(ArgbOf(15), 0xFFFFFFFFu);
  // The low four bits alone choose the colour: 0x1C and 0x0C both give 12.
  EXPECT_EQ(ArgbOf(0x1C), ArgbOf(0x0C));
}

// Every pixel of one cell, against the font and the attribute's colours.
TEST(TextRasterizer, CellTakesItsColoursFromTheAttributeWithBit7Ignored) {
  struct Case {
    std::uint8_t attribute;
    int foreground, background;
  };
  // The low four bits are the foreground and bits 4 to 6 the background. 0x9E thus gives 14 on 1,
  // the same as 0x1E, and 0xF0 gives background 7, not 15.
  const Case cases[] = {{0x07, 7, 0},  {0x1E, 14, 1}, {0x9E, 14, 1}, {0xF0, 0, 7},
                        {0x4F, 15, 4}, {0x78, 8, 7},  {0xFF, 15, 7}};
  for (const Case& c : cases) {
    TextScreen s = BlankScreen();
    const int row = 12, column = 40;
    s.WriteCell(OffsetOf(row, column), 'A', c.attribute);
    TextRasterizer r;
    r.Update(s);
    const std::uint32_t fg = ArgbOf(static_cast<std::uint8_t>(c.foreground));
    const std::uint32_t bg = ArgbOf(static_cast<std::uint8_t>(c.background));
    // Counted over the whole cell, so a wrong attribute fails once instead of once per pixel.
    int mismatches = 0;
    for (int y = 0; y < kCellHeight; ++y) {
      const GlyphRow bits = GlyphRows('A')[static_cast<std::size_t>(y)];
      for (int x = 0; x < kCellWidth; ++x) {
        const bool on = PixelLit(bits, x);
        mismatches += PixelAt(r, column * kCellWidth + x, row * kCellHeight + y) != (on ? fg : bg);
      }
    }
    EXPECT_EQ(mismatches, 0) << "attribute " << int{c.attribute};
  }
}

// Line and block characters run on through the ninth column into the next cell;
// other characters keep a background ninth column, as on the VGA.
TEST(TextRasterizer, LineGraphicsJoinAcrossCellsAndOtherGlyphsKeepAGap) {
  struct Case {
    std::uint8_t code;
    bool joins;
  };
  // Each glyph lights its eighth column somewhere, so the ninth column's rule shows.
  const Case cases[] = {{0xC4, true},  {0xCD, true},  {0xDB, true}, {0xC5, true}, {0xDF, true},
                        {0xB0, false}, {0xB2, false}, {'M', false}, {'_', false}, {0x08, false}};
  const int row = 3, first_column = 20, run = 4;
  for (const Case& c : cases) {
    TextScreen s = BlankScreen();
    for (int k = 0; k < run; ++k) s.WriteCell(OffsetOf(row, first_column + k), c.code, 0x1F);
    TextRasterizer r;
    r.Update(s);
    const auto glyph = GlyphRows(c.code);
    ASSERT_TRUE(
        std::any_of(glyph.begin(), glyph.end(), [](GlyphRow bits) { return PixelLit(bits, 7); }))
        << "code " << int{c.code};
    for (int y = 0; y < kCellHeight; ++y) {
      const bool eighth_on = PixelLit(glyph[static_cast<std::size_t>(y)], 7);
      for (int k = 0; k < run; ++k) {
        // Columns count from 0, so the ninth is at offset 8: for cell 20 that is 20 * 9 + 8 = 188,
        // right before the next cell's first pixel at 189.
        const int ninth_x = (first_column + k) * kCellWidth + 8;
        // Colours 15 and 1 are the two halves of the attribute 0x1F written above.
        const std::uint32_t expected = c.joins && eighth_on ? ArgbOf(15) : ArgbOf(1);
        EXPECT_EQ(PixelAt(r, ninth_x, row * kCellHeight + y), expected)
            << "code " << int{c.code} << " cell " << k << " pixel row " << y;
      }
    }
  }
  // A run of horizontal lines is one unbroken line of pixels across the whole run.
  for (std::uint8_t code : {std::uint8_t{0xC4}, std::uint8_t{0xCD}, std::uint8_t{0xDB}}) {
    TextScreen s = BlankScreen();
    for (int k = 0; k < run; ++k) s.WriteCell(OffsetOf(row, first_column + k), code, 0x0F);
    TextRasterizer r;
    r.Update(s);
    int unbroken_rows = 0;
    for (int y = 0; y < kCellHeight; ++y) {
      bool all_on = true;
      for (int x = first_column * kCellWidth; x < (first_column + run) * kCellWidth; ++x) {
        all_on = all_on && PixelAt(r, x, row * kCellHeight + y) == ArgbOf(15);
      }
      unbroken_rows += all_on;
    }
    // The single line fills one pixel row, the double line two, and the full block all 16 of the
    // cell.
    EXPECT_EQ(unbroken_rows, code == 0xC4 ? 1 : code == 0xCD ? 2 : 16) << "code " << int{code};
  }
}

TEST(TextRasterizer, UpdateReportsTheBandOfChangedRows) {
  TextScreen s = BlankScreen();
  TextRasterizer r;
  auto band = r.Update(s);
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->first_row, 0);
  EXPECT_EQ(band->row_count, 25);
  EXPECT_FALSE(r.Update(s).has_value());

  // A copy of its own, so the next Update cannot alter what its result is compared with.
  const std::vector<std::uint32_t> before(r.Pixels().begin(), r.Pixels().end());
  s.WriteCell(OffsetOf(5, 0), 'x', 0x07);
  // The attribute is the byte after its character, hence the 1 added to the cell's offset.
  s[OffsetOf(9, 79) + 1u] = 0x70;  // an attribute alone counts as a change
  band = r.Update(s);
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->first_row, 5);
  // The band runs from the first changed row to the last, 9 - 5 + 1 = 5, and includes the
  // untouched rows 6 to 8.
  EXPECT_EQ(band->row_count, 5);
  // Only the two changed cells' pixels differ.
  const auto after = r.Pixels();
  for (int y = 0; y < kTextHeight; ++y) {
    for (int x = 0; x < kTextWidth; ++x) {
      const bool in_changed_cell = (y / kCellHeight == 5 && x / kCellWidth == 0) ||
                                   (y / kCellHeight == 9 && x / kCellWidth == 79);
      const std::size_t i = static_cast<std::size_t>(y * kTextWidth + x);
      if (!in_changed_cell) {
        ASSERT_EQ(after[i], before[i]) << "x " << x << " y " << y;
      }
    }
  }
  EXPECT_FALSE(r.Update(s).has_value());

  s.WriteCell(OffsetOf(24, 10), 0xDB, 0x04);
  band = r.Update(s);
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->first_row, 24);
  EXPECT_EQ(band->row_count, 1);

  // The screen is the same as at the last Update, which would otherwise report nothing.
  r.Invalidate();
  band = r.Update(s);
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->first_row, 0);
  EXPECT_EQ(band->row_count, 25);
}

// Drawing change by change ends in the same picture as drawing the final screen at
// once, whatever the changes were.
TEST(TextRasterizer, IncrementalUpdatesMatchAFreshDrawing) {
  // A fixed seed repeats the same changes on every run, so a failure can be reproduced.
  std::mt19937 random(8);
  TextScreen s = BlankScreen();
  TextRasterizer incremental;
  incremental.Update(s);
  for (int step = 0; step < 50; ++step) {
    const int changes = static_cast<int>(random() % 40);
    for (int k = 0; k < changes; ++k) {
      // Any byte may be hit, character or attribute, and the same one more than once; a step may
      // also change nothing.
      s[random() % screen::kScreenBytes] = static_cast<std::uint8_t>(random());
    }
    incremental.Update(s);
  }
  TextRasterizer fresh;
  fresh.Update(s);
  // Given both ends of both ranges, std::equal also fails when their lengths differ.
  EXPECT_TRUE(std::equal(incremental.Pixels().begin(), incremental.Pixels().end(),
                         fresh.Pixels().begin(), fresh.Pixels().end()));
}

}  // namespace
}  // namespace kvt8::vga
