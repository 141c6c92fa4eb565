// Draws the 80x25 text screen as the VGA shows it in its colour text mode: cells of
// 9x16 pixels, the VGA's font, foreground and background from each cell's
// attribute. Pure pixels, no windowing: the window host copies the picture into its
// texture. One thread uses a rasterizer at a time; it owns its pixel buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frontends/vga/vga_font.h"
#include "screen/text_screen.h"

namespace kvt8::vga {

inline constexpr int kCellWidth = kGlyphWidth, kCellHeight = kGlyphHeight;
inline constexpr int kTextWidth = 720, kTextHeight = 400;  // 80x25 cells

static_assert(kTextWidth == screen::kColumns * kCellWidth);
static_assert(kTextHeight == screen::kRows * kCellHeight);

// A band of text rows, 0 to 24: pixel rows first_row * 16 up to
// (first_row + row_count) * 16, exclusive.
struct RowSpan {
  int first_row = 0;
  int row_count = 0;
};

class TextRasterizer {
 public:
  TextRasterizer();

  // Brings the 720x400 picture up to date with `screen`, drawing only the cells that
  // changed since the last call (everything on the first call or after Invalidate).
  // Returns the band of text rows that changed, or nullopt when nothing did.
  std::optional<RowSpan> Update(const screen::TextScreen& screen);

  // Makes the next Update draw every cell.
  void Invalidate();

  // ARGB8888 pixels (0xAARRGGBB, alpha FF), row by row, kTextWidth per row. The
  // span stays valid for the rasterizer's life; Update changes what it shows.
  std::span<const std::uint32_t> Pixels() const;

  static constexpr int kPitchBytes = kTextWidth * 4;

 private:
  void DrawCell(int row, int column, std::uint8_t character, std::uint8_t attribute);

  std::vector<std::uint32_t> pixels_;
  screen::ScreenImage drawn_{};  // what the pixels show, valid when drawn_valid_
  bool drawn_valid_ = false;
};

// The ARGB8888 pixel of a VGA colour, 0 to 15 (higher bits are ignored).
std::uint32_t ArgbOf(std::uint8_t vga_colour);

}  // namespace kvt8::vga
