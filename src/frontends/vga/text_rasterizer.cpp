/*
 * Keeps a pixel picture in step with the text screen by comparing each new screen with a copy of
 * the last one drawn. Update skips equal rows, then equal cells, and has DrawCell repaint the rest
 * from the font and the palette. The copy can be relied on only while drawn_valid_ is set;
 * clearing it forces a full redraw without touching the pixels.
 */
#include "frontends/vga/text_rasterizer.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "frontends/vga/vga_font.h"
#include "screen/vga_palette.h"

namespace kvt8::vga {
namespace {

// Built at compile time, so drawing a cell only looks its two colours up.
constexpr std::array<std::uint32_t, 16> kArgb = [] {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const screen::Rgb& c = screen::kVgaPalette[i];
    argb[i] = 0xFF000000u | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
  }
  return argb;
}();

}  // namespace

std::uint32_t ArgbOf(std::uint8_t vga_colour) { return kArgb[vga_colour & 0x0Fu]; }

TextRasterizer::TextRasterizer()
    : pixels_(static_cast<std::size_t>(kTextWidth) * kTextHeight, ArgbOf(0)) {}

void TextRasterizer::Invalidate() { drawn_valid_ = false; }

std::span<const std::uint32_t> TextRasterizer::Pixels() const { return pixels_; }

std::optional<RowSpan> TextRasterizer::Update(const screen::TextScreen& screen) {
  int first = -1;
  int last = -1;
  for (int row = 0; row < screen::kRows; ++row) {
    const std::size_t row_start = static_cast<std::size_t>(row) * screen::kRowBytes;
    // The whole-row compare lets an unchanged row pass without a look at its cells.
    if (drawn_valid_ &&
        std::memcmp(&screen.bytes[row_start], &drawn_[row_start], screen::kRowBytes) == 0) {
      continue;
    }
    for (int column = 0; column < screen::kColumns; ++column) {
      const std::size_t at = screen::OffsetOf(row, column);
      const std::uint8_t character = screen.bytes[at];
      const std::uint8_t attribute = screen.bytes[at + 1];
      if (drawn_valid_ && drawn_[at] == character && drawn_[at + 1] == attribute) continue;
      DrawCell(row, column, character, attribute);
    }
    // The band runs from the first changed row to the last, unchanged ones between included:
    // changes in rows 3 and 7 return {3, 5}.
    if (first < 0) first = row;
    last = row;
  }
  // Copied only after the loop, since the cell tests above still need the old contents.
  drawn_ = screen.bytes;
  drawn_valid_ = true;
  if (first < 0) return std::nullopt;
  return RowSpan{first, last - first + 1};
}

void TextRasterizer::DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  // Bit 7 of the attribute would blink in the VGA's default mode; the program never
  // sets it, so it is ignored rather than shown as blinking or bright background.
  const std::uint32_t foreground = ArgbOf(attribute & 0x0Fu);
  // Attribute 1Eh gives background 1 and foreground 14.
  const std::uint32_t background = ArgbOf((attribute >> 4) & 0x07u);
  const auto glyph = GlyphRows(character);
  // The cell's top left pixel: row 1, column 2 starts at 16 * 720 + 18 = 11538. Each further line
  // of the glyph is one full picture row on.
  std::uint32_t* line = pixels_.data() + static_cast<std::size_t>(row * kCellHeight) * kTextWidth +
                        static_cast<std::size_t>(column * kCellWidth);
  for (int y = 0; y < kCellHeight; ++y, line += kTextWidth) {
    const GlyphRow bits = glyph[static_cast<std::size_t>(y)];
    for (int x = 0; x < kGlyphWidth; ++x) line[x] = PixelLit(bits, x) ? foreground : background;
  }
}

}  // namespace kvt8::vga
