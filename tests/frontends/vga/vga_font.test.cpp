#include "frontends/vga/vga_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace kvt8::vga {
namespace {

// The console font the build compiled in, decompressed here on its own.
std::vector<std::uint8_t> FontFileBytes() {
  std::vector<std::uint8_t> bytes;
  gzFile file = gzopen(KVT8_VGA_FONT, "rb");
  if (file == nullptr) return bytes;
  std::uint8_t chunk[4096];
  int got = 0;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  gzclose(file);
  return bytes;
}

// Where glyph 0 starts in a PSF file of either version.
std::size_t FirstGlyphOffset(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() > 4 && bytes[0] == 0x36 && bytes[1] == 0x04) return 4;
  if (bytes.size() > 32 && bytes[0] == 0x72 && bytes[1] == 0xB5) return bytes[8];
  return 0;
}

TEST(VgaFont, EveryGlyphIsTheConsoleFontsGlyph) {
  const auto bytes = FontFileBytes();
  const std::size_t first = FirstGlyphOffset(bytes);
  ASSERT_NE(first, 0u) << KVT8_VGA_FONT << " is not a PSF font";
  ASSERT_GE(bytes.size(), first + 256 * 16);
  for (int code = 0; code < 256; ++code) {
    const auto rows = GlyphRows(static_cast<std::uint8_t>(code));
    for (int row = 0; row < kGlyphHeight; ++row) {
      ASSERT_EQ(rows[static_cast<std::size_t>(row)],
                bytes[first + static_cast<std::size_t>(code * 16 + row)])
          << "glyph " << code << " row " << row;
    }
  }
}

// A few glyphs the screens depend on, by their shape: a letter, the menu's
// triangle, the full block, a horizontal line and the light shade.
TEST(VgaFont, GlyphsHaveTheirPcShapes) {
  int letter_pixels = 0;
  for (std::uint8_t bits : GlyphRows('A')) letter_pixels += __builtin_popcount(bits);
  EXPECT_GT(letter_pixels, 20);
  for (std::uint8_t bits : GlyphRows(' ')) EXPECT_EQ(bits, 0);
  for (std::uint8_t bits : GlyphRows(0xDB)) EXPECT_EQ(bits, 0xFF);
  int full_rows = 0;
  for (std::uint8_t bits : GlyphRows(0xC4)) {
    EXPECT_TRUE(bits == 0x00 || bits == 0xFF);
    full_rows += bits == 0xFF;
  }
  EXPECT_EQ(full_rows, 1);
  // 10h points right: its widest row is in the middle, reaching further right
  // than at the top and bottom.
  const auto triangle = GlyphRows(0x10);
  EXPECT_EQ(triangle[0], 0);
  EXPECT_GT(__builtin_popcount(triangle[6]) + __builtin_popcount(triangle[7]), 8);
  // The light shade covers about a quarter of the cell.
  int shade_pixels = 0;
  for (std::uint8_t bits : GlyphRows(0xB0)) shade_pixels += __builtin_popcount(bits);
  EXPECT_GE(shade_pixels, 16 * 8 / 5);
  EXPECT_LE(shade_pixels, 16 * 8 / 3);
}

}  // namespace
}  // namespace kvt8::vga
