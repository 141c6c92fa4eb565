// The VGA's 9x16 text font: the glyph of every PC character code (code page 437),
// compiled in at build time from the IBM VGA font through FreeType. The ninth column
// is the font's own: blank, except that the line graphics codes C0h to DFh repeat
// their eighth column there, as the VGA does.
#pragma once

#include <array>
#include <cstdint>

namespace kvt8::vga {

inline constexpr int kGlyphWidth = 9;
inline constexpr int kGlyphHeight = 16;

// One row of a glyph: its 9 pixels in bits 15 (the leftmost) down to 7.
using GlyphRow = std::uint16_t;

// The 16 rows of a glyph, top first.
std::array<GlyphRow, kGlyphHeight> GlyphRows(std::uint8_t code);

// Whether pixel `x` (0 to 8, from the left) of a row is lit.
constexpr bool PixelLit(GlyphRow row, int x) { return (row & (0x8000u >> x)) != 0; }

}  // namespace kvt8::vga
