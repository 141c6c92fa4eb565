// The VGA's 8x16 text font: the glyph of every PC character code (code page 437),
// compiled in from the system's console font at build time.
#pragma once

#include <cstdint>
#include <span>

namespace kvt8::vga {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The 16 rows of a glyph, top first; bit 7 of each byte is the leftmost pixel.
// The bytes live for the whole run.
std::span<const std::uint8_t, 16> GlyphRows(std::uint8_t code);

}  // namespace kvt8::vga
