// What the terminal's character set can show of code page 437. A UTF-8 terminal
// gets every glyph as it is; any other gets the VT100 line-drawing set for the
// lines, corners, blocks and shades (selected with ESC ( 0, left with ESC ( B) and
// the closest ASCII character for the rest, one cell each, so that the menus,
// frames and text stay readable.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kvt8::kit {

enum class Charset { kUtf8, kLineDrawing };

// The character a code shows as outside UTF-8: a byte of the line-drawing set
// (0x5F to 0x7E) when `line_drawing`, otherwise printable ASCII.
struct FallbackGlyph {
  char character = ' ';
  bool line_drawing = false;
};
const std::array<FallbackGlyph, 256>& FallbackGlyphs();

// Which character set is selected for G0 on the terminal, as far as the writer
// knows: after ESC ( B, after ESC ( 0, or not known.
enum class SelectedSet { kUnknown, kAscii, kLineDrawing };

// Appends one code's glyph in `charset`, switching the terminal's G0 set first if
// the glyph needs it (`selected` follows). In UTF-8 `selected` is left alone.
void AppendGlyph(std::string& out, std::uint8_t code, Charset charset, SelectedSet& selected);

// True when writing `code` needs no set switch while `selected` is the set: UTF-8,
// or an ASCII character the line-drawing set shares (0x20 to 0x5E but + , - . 0),
// or a glyph of the set already selected.
bool GlyphFitsSet(std::uint8_t code, Charset charset, SelectedSet selected);

// How many bytes the glyph itself takes (not counting a set switch).
std::size_t GlyphBytes(std::uint8_t code, Charset charset);

// The character set of the user's locale, decided as a terminal multiplexer does:
// UTF-8 when the locale's codeset says UTF-8 (setlocale(LC_CTYPE, "") and
// nl_langinfo(CODESET)); when the locale cannot be set, when the first non-empty of
// LC_ALL, LC_CTYPE and LANG names UTF-8 (or UTF8, any case). Otherwise the
// line-drawing fallback. Leaves the program's own locale as it found it.
Charset CharsetOfLocale();

// The decision itself: `codeset` is nl_langinfo's answer, or null when the locale
// could not be set; `locale_variable` the first non-empty of the three variables,
// or null.
Charset CharsetFor(const char* codeset, const char* locale_variable);

}  // namespace kvt8::kit
