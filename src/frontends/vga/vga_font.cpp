/*
 * Unpacks a character's glyph from the built-in byte table into 16-bit rows, the first byte of
 * each pair uppermost, as PixelLit expects.
 */
#include "frontends/vga/vga_font.h"

#include <cstddef>

#include "frontends/vga/vga_font_glyphs.h"

namespace kvt8::vga {

// Keeps every code in bounds: 255 * 32 + 31 = 8191, the last byte.
static_assert(sizeof data::kVgaFontGlyphs == 256 * kGlyphHeight * 2);

std::array<GlyphRow, kGlyphHeight> GlyphRows(std::uint8_t code) {
  std::array<GlyphRow, kGlyphHeight> rows{};
  const std::uint8_t* bytes =
      data::kVgaFontGlyphs + static_cast<std::size_t>(code) * kGlyphHeight * 2;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = static_cast<GlyphRow>(bytes[2 * y] << 8 | bytes[2 * y + 1]);
  }
  return rows;
}

}  // namespace kvt8::vga
