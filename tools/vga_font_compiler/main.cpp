// vga_font_compiler <font.ttf> <output.cpp>
// Rasterizes the VGA's 9x16 text font from a pixel-outline TrueType font (the IBM VGA
// font of Debian's fonts-pc) and writes its 256 glyphs for the VGA pixels library:
// 16 rows of 2 bytes each, code 00h first, each row's 9 pixels from bit 7 of its first
// byte on. The font comes from the system at build time; none is kept with the sources.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "compiler_support/byte_array_source.h"
#include "vga_font_compiler/font_cells.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <font.ttf> <output.cpp>\n";
    return 2;
  }
  const std::string font_path = argv[1];
  const std::string output_path = argv[2];
  const kvt8::tools::FontCells cells = kvt8::tools::RenderFontCells(font_path);
  if (!cells.error.empty()) {
    std::cerr << font_path << ": " << cells.error
              << " (a 9x16 VGA font is needed, such as Px_IBM_VGA9.ttf of Debian's fonts-pc)\n";
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(cells.rows.size() * 2);
  for (std::uint16_t row : cells.rows) {
    bytes.push_back(static_cast<std::uint8_t>(row >> 8));
    bytes.push_back(static_cast<std::uint8_t>(row));
  }
  const auto slash = font_path.find_last_of('/');
  const kvt8::tools::ByteArraySource target{
      "frontends/vga/vga_font_glyphs.h", "kVgaFontGlyphs",
      font_path.substr(slash == std::string::npos ? 0 : slash + 1) + " at 16 pixels"};
  if (!kvt8::tools::WriteByteArraySource(output_path, target, bytes)) {
    std::cerr << output_path << ": cannot be written\n";
    return 1;
  }
  return 0;
}
