// The PC character set (code page 437) and its Unicode glyphs, so that the data
// sources can be written in UTF-8 with the very glyphs the screen shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt8::tools {

// The Unicode code point of the glyph shown for a PC character code.
char32_t GlyphOf(std::uint8_t code);

// The PC character code whose glyph is `glyph`, if there is one. Code 0 has no
// glyph of its own here: it cannot appear in the data.
std::optional<std::uint8_t> CodeOf(char32_t glyph);

// Splits UTF-8 text into code points; absent when the text is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text);

// UTF-8 text to PC character codes; the error names the first glyph that the
// character set lacks.
struct EncodedText {
  std::vector<std::uint8_t> codes;
  std::string error;
};
EncodedText EncodeCp437(std::string_view utf8_text);

}  // namespace kvt8::tools
