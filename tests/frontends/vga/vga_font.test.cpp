#include "frontends/vga/vga_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler_support/code_page_437.h"

namespace kvt8::vga {
namespace {

using Cell = std::array<GlyphRow, kGlyphHeight>;

// The font the build compiled in, read here on its own: each glyph rendered by FreeType
// as a one-bit bitmap (the build's tool renders grey levels and checks them) and placed
// in its cell by the font's ascender.
class FontSource {
 public:
  FontSource() {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, KVT8_VGA_FONT, 0, &face_) != 0) face_ = nullptr;
    if (face_ != nullptr && FT_Set_Pixel_Sizes(face_, 0, kGlyphHeight) != 0) {
      FT_Done_Face(face_);
      face_ = nullptr;
    }
  }
  ~FontSource() {
    if (face_ != nullptr) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FontSource(const FontSource&) = delete;
  FontSource& operator=(const FontSource&) = delete;

  bool Open() const { return face_ != nullptr; }

  Cell CellOf(std::uint8_t code) const {
    Cell cell{};
    const FT_UInt index = FT_Get_Char_Index(face_, tools::GlyphOf(code));
    if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return cell;
    const FT_GlyphSlot slot = face_->glyph;
    const int top = static_cast<int>(face_->size->metrics.ascender >> 6) - slot->bitmap_top;
    for (int y = 0; y < static_cast<int>(slot->bitmap.rows); ++y) {
      const unsigned char* line = slot->bitmap.buffer + y * slot->bitmap.pitch;
      for (int x = 0; x < static_cast<int>(slot->bitmap.width); ++x) {
        const int cell_x = slot->bitmap_left + x, cell_y = top + y;
        if ((line[x / 8] & (0x80 >> (x % 8))) == 0) continue;
        if (cell_x < 0 || cell_x >= kGlyphWidth || cell_y < 0 || cell_y >= kGlyphHeight) {
          ADD_FAILURE() << "glyph " << int{code} << " has a pixel outside its cell";
          continue;
        }
        cell[static_cast<std::size_t>(cell_y)] |= static_cast<GlyphRow>(0x8000u >> cell_x);
      }
    }
    return cell;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

std::string Picture(const Cell& cell) {
  std::string text;
  for (GlyphRow row : cell) {
    for (int x = 0; x < kGlyphWidth; ++x) text += PixelLit(row, x) ? '#' : '.';
    text += '\n';
  }
  return text;
}

TEST(VgaFont, EveryGlyphIsTheFontSourcesOwnAtSixteenPixels) {
  const FontSource source;
  ASSERT_TRUE(source.Open()) << KVT8_VGA_FONT << " cannot be read at 16 pixels";
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(Picture(GlyphRows(c)), Picture(source.CellOf(c))) << "glyph " << code;
  }
}

// The first and last lit row of a glyph, the lit columns of a row, the lit pixels.
struct Extent {
  int first = -1, last = -1;
};
Extent LitRows(const Cell& cell) {
  Extent rows;
  for (int y = 0; y < kGlyphHeight; ++y) {
    if (cell[static_cast<std::size_t>(y)] == 0) continue;
    if (rows.first < 0) rows.first = y;
    rows.last = y;
  }
  return rows;
}
Extent LitColumns(GlyphRow row) {
  Extent columns;
  for (int x = 0; x < kGlyphWidth; ++x) {
    if (!PixelLit(row, x)) continue;
    if (columns.first < 0) columns.first = x;
    columns.last = x;
  }
  return columns;
}
int LitPixels(const Cell& cell) {
  int pixels = 0;
  for (GlyphRow row : cell) pixels += std::popcount(row);
  return pixels;
}

// Four glyphs the VGA draws its own way, where other renderings of the PC font differ:
// the zero is in every counter of the article viewer.
TEST(VgaFont, TheFourGlyphsOtherPcFontsDrawDifferently) {
  // 30h: a full-width oval (its sides in columns 0-1 and 6-7) with a dot in its
  // centre and no slash: between the sides only the two middle columns are ever lit,
  // on the two rows in the oval's middle.
  const Cell zero = GlyphRows('0');
  int side_rows = 0;
  std::vector<int> dot_rows;
  for (int y = 0; y < kGlyphHeight; ++y) {
    const GlyphRow row = zero[static_cast<std::size_t>(y)];
    if (!PixelLit(row, 0) || !PixelLit(row, 7)) continue;
    ++side_rows;
    EXPECT_FALSE(PixelLit(row, 2) || PixelLit(row, 5)) << "slashed at row " << y;
    EXPECT_EQ(PixelLit(row, 3), PixelLit(row, 4)) << "slashed at row " << y;
    if (PixelLit(row, 3)) dot_rows.push_back(y);
  }
  const Extent zero_rows = LitRows(zero);
  const int middle = (zero_rows.first + zero_rows.last) / 2;
  EXPECT_GE(side_rows, 4) << Picture(zero);
  EXPECT_EQ(dot_rows, (std::vector<int>{middle, middle + 1})) << Picture(zero);

  // 40h: the at sign starts a row below the capitals and the digits.
  EXPECT_EQ(LitRows(GlyphRows('@')).first, LitRows(GlyphRows('A')).first + 1)
      << Picture(GlyphRows('@'));
  EXPECT_EQ(LitRows(GlyphRows('0')).first, LitRows(GlyphRows('A')).first);

  // F4h: the top of an integral sign: a stem down to the cell's last row (to meet F5h
  // below) and a hook whose tip comes down two rows; 33 pixels.
  const Cell integral = GlyphRows(0xF4);
  EXPECT_EQ(LitRows(integral).last, kGlyphHeight - 1);
  EXPECT_EQ(LitPixels(integral), 33) << Picture(integral);
  int tip_rows = 0;
  for (GlyphRow row : integral) tip_rows += PixelLit(row, 7);
  EXPECT_EQ(tip_rows, 2) << Picture(integral);

  // 2Dh: the minus sign is one row of 7 pixels from the cell's left edge.
  const Cell minus = GlyphRows('-');
  const Extent minus_rows = LitRows(minus);
  EXPECT_EQ(minus_rows.first, minus_rows.last);
  const Extent minus_columns = LitColumns(minus[static_cast<std::size_t>(minus_rows.first)]);
  EXPECT_EQ(minus_columns.first, 0);
  EXPECT_EQ(minus_columns.last, 6);
}

// The ninth column is the VGA's: the line graphics codes C0h to DFh repeat the eighth
// column in it, every other glyph leaves it blank.
TEST(VgaFont, NinthColumnRepeatsTheEighthOnlyForLineGraphics) {
  int repeating = 0;
  for (int code = 0; code < 256; ++code) {
    const bool line_graphics = code >= 0xC0 && code <= 0xDF;
    for (GlyphRow row : GlyphRows(static_cast<std::uint8_t>(code))) {
      EXPECT_EQ(PixelLit(row, 8), line_graphics && PixelLit(row, 7)) << "glyph " << code;
      repeating += PixelLit(row, 8);
    }
  }
  EXPECT_GT(repeating, 0);
}

// A few glyphs the screens depend on, by their shape: a letter, the menu's
// triangle, the full block, a horizontal line and the light shade.
TEST(VgaFont, GlyphsHaveTheirPcShapes) {
  EXPECT_GT(LitPixels(GlyphRows('A')), 20);
  for (GlyphRow row : GlyphRows(' ')) EXPECT_EQ(row, 0);
  for (GlyphRow row : GlyphRows(0xDB)) EXPECT_EQ(row, 0xFF80);
  int full_rows = 0;
  for (GlyphRow row : GlyphRows(0xC4)) {
    EXPECT_TRUE(row == 0x0000 || row == 0xFF80);
    full_rows += row == 0xFF80;
  }
  EXPECT_EQ(full_rows, 1);
  // 10h points right: its widest row is in the middle, reaching further right
  // than at the top and bottom.
  const Cell triangle = GlyphRows(0x10);
  EXPECT_EQ(triangle[0], 0);
  EXPECT_GT(std::popcount(triangle[6]) + std::popcount(triangle[7]), 8);
  // The light shade covers about a quarter of the cell's eight columns.
  const int shade_pixels = LitPixels(GlyphRows(0xB0));
  EXPECT_GE(shade_pixels, 16 * 8 / 5);
  EXPECT_LE(shade_pixels, 16 * 8 / 3);
}

}  // namespace
}  // namespace kvt8::vga
