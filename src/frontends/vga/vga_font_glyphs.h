// The glyph bytes that tools/vga_font_compiler writes at build time from the
// system's 8x16 console font: 256 glyphs of 16 row bytes, code 00h first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvt8::data {

extern const std::uint8_t kVgaFontGlyphs[4096];
extern const std::size_t kVgaFontGlyphsSize;

}  // namespace kvt8::data
