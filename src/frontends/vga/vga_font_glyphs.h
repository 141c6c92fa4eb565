// The glyph bytes that tools/vga_font_compiler writes at build time from the system's
// VGA font: 256 glyphs of 16 rows, code 00h first, each row 2 bytes whose 9 pixels
// start at bit 7 of the first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt8::data {

extern const std::uint8_t kVgaFontGlyphs[8192];
extern const std::size_t kVgaFontGlyphsSize;

}  // namespace kvt8::data
