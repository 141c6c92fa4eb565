// The 256 glyphs of the VGA's text font as 9x16 cells, rasterized from a pixel-outline
// TrueType font through FreeType at its native size of 16 pixels. Each PC character
// code is looked up by the Unicode character code page 437 shows for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvt8::tools {

inline constexpr int kCellColumns = 9;
inline constexpr int kCellRows = 16;
inline constexpr int kCellCodes = 256;

struct FontCells {
  // kCellCodes * kCellRows rows, code 00h first, each glyph's top row first; the
  // leftmost pixel of a row is bit 15, the ninth column bit 7, the rest clear.
  std::vector<std::uint16_t> rows;
  std::string error;  // why the font cannot give the cells; rows is empty then
};

// Renders every glyph and checks what it gets: a 9-pixel advance and a 16-pixel line
// for every code, nothing outside its cell, no grey pixel (the font is drawn at a size
// it was not made for otherwise), and the ninth column as the VGA shows it.
FontCells RenderFontCells(const std::string& font_path);

}  // namespace kvt8::tools
