#include "frontends/vga/vga_font.h"

#include <cstddef>

#include "frontends/vga/vga_font_glyphs.h"

namespace kvt8::vga {

static_assert(sizeof data::kVgaFontGlyphs == 256 * kGlyphHeight);

std::span<const std::uint8_t, 16> GlyphRows(std::uint8_t code) {
  return std::span<const std::uint8_t, 16>(
      data::kVgaFontGlyphs + static_cast<std::size_t>(code) * kGlyphHeight, kGlyphHeight);
}

}  // namespace kvt8::vga
