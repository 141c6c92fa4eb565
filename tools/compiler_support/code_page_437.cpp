/*
 * Converts between PC character codes and Unicode through one table indexed by code. GlyphOf reads
 * it directly, while CodeOf searches it for the glyph. EncodeCp437 first has DecodeUtf8 split the
 * whole text into code points, then looks each one up, so a decoding fault is reported before a
 * missing glyph. Callers tell success by an empty error, since empty input also gives empty codes.
 */
#include "compiler_support/code_page_437.h"

#include <array>

namespace kvt8::tools {
namespace {

// Glyph of every code, 16 to a line. The control codes have the glyphs the
// display adapter shows for them; 00h is left as U+0000.
constexpr std::array<char32_t, 256> kGlyphs = {
    U'\0',     U'☺', U'☻',  U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○',  U'◙', U'♂', U'♀', U'♪', U'♫',
    U'☼',      U'►', U'◄',  U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑',  U'↓', U'→', U'←', U'∟', U'↔',
    U'▲',      U'▼', U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',',
    U'-',      U'.', U'/',  U'0', U'1', U'2', U'3', U'4', U'5', U'6',  U'7', U'8', U'9', U':', U';',
    U'<',      U'=', U'>',  U'?', U'@', U'A', U'B', U'C', U'D', U'E',  U'F', U'G', U'H', U'I', U'J',
    U'K',      U'L', U'M',  U'N', U'O', U'P', U'Q', U'R', U'S', U'T',  U'U', U'V', U'W', U'X', U'Y',
    U'Z',      U'[', U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c',  U'd', U'e', U'f', U'g', U'h',
    U'i',      U'j', U'k',  U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's', U't', U'u', U'v', U'w',
    U'x',      U'y', U'z',  U'{', U'|', U'}', U'~', U'⌂', U'Ç', U'ü',  U'é', U'â', U'ä', U'à', U'å',
    U'ç',      U'ê', U'ë',  U'è', U'ï', U'î', U'ì', U'Ä', U'Å', U'É',  U'æ', U'Æ', U'ô', U'ö', U'ò',
    U'û',      U'ù', U'ÿ',  U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  U'á', U'í', U'ó', U'ú', U'ñ',
    U'Ñ',      U'ª', U'º',  U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«',  U'»', U'░', U'▒', U'▓', U'│',
    U'┤',      U'╡', U'╢',  U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜',  U'╛', U'┐', U'└', U'┴', U'┬',
    U'├',      U'─', U'┼',  U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠',  U'═', U'╬', U'╧', U'╨', U'╤',
    U'╥',      U'╙', U'╘',  U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█',  U'▄', U'▌', U'▐', U'▀', U'α',
    U'ß',      U'Γ', U'π',  U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω',  U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',      U'±', U'≥',  U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙',  U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0',
};

}  // namespace

// No range check is needed: a byte cannot pass 255 and the table has 256 entries.
char32_t GlyphOf(std::uint8_t code) { return kGlyphs[code]; }

// Compares exact code points, so a line feed (U+000A) is not found: code 0Ah holds ◙ here. U+0000
// merely marks code 0 and is refused.
std::optional<std::uint8_t> CodeOf(char32_t glyph) {
  if (glyph == U'\0') return std::nullopt;
  for (std::size_t code = 1; code < kGlyphs.size(); ++code) {
    if (kGlyphs[code] == glyph) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t point = 0;
    // The lead byte's high bits tell how many bytes follow, and its low bits start the code point.
    // For é, C3h gives 1 and 3, then A9h adds 29h: (3 << 6) | 29h is E9h.
    if (lead < 0x80) {
      point = lead;
    } else if ((lead & 0xE0u) == 0xC0u) {
      extra = 1;
      point = lead & 0x1Fu;
    } else if ((lead & 0xF0u) == 0xE0u) {
      extra = 2;
      point = lead & 0x0Fu;
    } else if ((lead & 0xF8u) == 0xF0u) {
      extra = 3;
      point = lead & 0x07u;
    } else {
      return std::nullopt;
    }
    // Tests the index of the sequence's last byte before the loop reads it; C3h alone at the end
    // makes the result absent.
    if (i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto follow = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((follow & 0xC0u) != 0x80u) return std::nullopt;
      point = (point << 6) | (follow & 0x3Fu);
    }
    out.push_back(point);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

EncodedText EncodeCp437(std::string_view utf8_text) {
  EncodedText result;
  const auto points = DecodeUtf8(utf8_text);
  if (!points) {
    result.error = "not valid UTF-8";
    return result;
  }
  for (const char32_t point : *points) {
    const auto code = CodeOf(point);
    if (!code) {
      // to_string writes decimal, hence the remark in the message: € is reported as U+8364.
      result.error = "U+" + std::to_string(static_cast<unsigned long>(point)) +
                     " (decimal) has no glyph in the PC character set";
      // Drops the codes already made, so a failed result holds no partial text.
      result.codes.clear();
      return result;
    }
    result.codes.push_back(*code);
  }
  return result;
}

}  // namespace kvt8::tools
