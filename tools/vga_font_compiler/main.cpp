// vga_font_compiler <font.psf[.gz]> <output.cpp>
// Takes the 256 glyphs of an 8x16 console font in PC character set order and writes
// them as 4,096 bytes (16 rows of each glyph, code 00h first) for the window front
// end. The font comes from the system at build time; none is kept with the sources.
#include <iostream>
#include <span>
#include <string>

#include "compiler_support/byte_array_source.h"
#include "compiler_support/code_page_437.h"
#include "vga_font_compiler/psf_font.h"

namespace {

using kvt8::tools::PsfFont;

constexpr int kGlyphs = 256;
constexpr int kRows = 16;

std::string Hex(int code) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[code >> 4 & 15], kDigits[code & 15]} + "h";
}

// What is wrong with the glyph order, or "" when the font is in PC order. With a
// Unicode table every code from 01h up must show its code page 437 glyph; code 00h
// has none of its own. The block elements are checked by their bitmaps as well,
// since the pictures are drawn with them and the table cannot vouch for pixels.
std::string OrderFault(const PsfFont& font) {
  if (font.HasUnicodeTable()) {
    for (int code = 1; code < kGlyphs; ++code) {
      const char32_t want = kvt8::tools::GlyphOf(static_cast<std::uint8_t>(code));
      bool found = false;
      for (char32_t point : font.code_points[static_cast<std::size_t>(code)]) {
        found = found || point == want;
      }
      if (!found) return "glyph " + Hex(code) + " is not the PC character set's";
    }
  }
  const auto rows = [&font](int code) {
    return std::span<const std::uint8_t>(&font.bitmaps[static_cast<std::size_t>(code * kRows)],
                                         kRows);
  };
  const auto every_row = [&rows](int code, auto is_right) {
    int row = 0;
    for (std::uint8_t bits : rows(code)) {
      if (!is_right(row++, bits)) return false;
    }
    return true;
  };
  const auto block_fault = [](int code) {
    return "glyph " + Hex(code) + " is not the block the PC character set has there";
  };
  if (!every_row(0x20, [](int, std::uint8_t b) { return b == 0x00; })) return block_fault(0x20);
  if (!every_row(0xDB, [](int, std::uint8_t b) { return b == 0xFF; })) return block_fault(0xDB);
  if (!every_row(0xDD, [](int, std::uint8_t b) { return b == 0xF0; })) return block_fault(0xDD);
  if (!every_row(0xDE, [](int, std::uint8_t b) { return b == 0x0F; })) return block_fault(0xDE);
  // The lower and upper half blocks: whole rows that together fill the cell, the
  // lower one empty at the top and full at the bottom.
  const auto lower = rows(0xDC);
  const auto upper = rows(0xDF);
  for (int row = 0; row < kRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    if ((lower[r] != 0x00 && lower[r] != 0xFF) || (lower[r] ^ upper[r]) != 0xFF) {
      return block_fault(0xDC);
    }
  }
  if (lower[0] != 0x00 || lower[kRows - 1] != 0xFF) return block_fault(0xDC);
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " <font.psf.gz> <output.cpp>\n";
    return 2;
  }
  const std::string font_path = argv[1];
  const std::string output_path = argv[2];
  const auto bytes = kvt8::tools::ReadGzipFile(font_path);
  if (!bytes) {
    std::cerr << font_path << ": cannot be read\n";
    return 1;
  }
  const auto parse = kvt8::tools::ParsePsf(*bytes);
  if (!parse.font) {
    std::cerr << font_path << ": " << parse.error << "\n";
    return 1;
  }
  const PsfFont& font = *parse.font;
  if (font.width != 8 || font.height != kRows || font.glyph_count < kGlyphs) {
    std::cerr << font_path << ": an 8x16 font of at least 256 glyphs is needed, this one is "
              << font.width << "x" << font.height << " with " << font.glyph_count << " glyphs\n";
    return 1;
  }
  if (const std::string fault = OrderFault(font); !fault.empty()) {
    std::cerr << font_path << ": " << fault << " (the glyphs must be in code page 437 order)\n";
    return 1;
  }
  const std::vector<std::uint8_t> glyphs(font.bitmaps.begin(),
                                         font.bitmaps.begin() + kGlyphs * kRows);
  const auto slash = font_path.find_last_of('/');
  const kvt8::tools::ByteArraySource target{
      "frontends/vga/vga_font_glyphs.h", "kVgaFontGlyphs",
      font_path.substr(slash == std::string::npos ? 0 : slash + 1)};
  if (!kvt8::tools::WriteByteArraySource(output_path, target, glyphs)) {
    std::cerr << output_path << ": cannot be written\n";
    return 1;
  }
  return 0;
}
