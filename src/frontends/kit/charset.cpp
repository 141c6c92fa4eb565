#include "frontends/kit/charset.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "frontends/kit/cp437.h"

namespace kvt8::kit {
namespace {

// The closest ASCII character of each code; '?' marks a code drawn from the
// line-drawing set instead (kLineDrawing below).
constexpr std::string_view kAscii =
    " oo*?**?#o#*****"  // 00h: faces, card suits, bullet, circles, notes
    "><|!PS-|^v><?-^v"  // 10h: triangles, arrows, pilcrow, section
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"  // 80h: accented letters
    "EaAooouuyOUc?YPf"
    "aiounNao?--%%!<>"
    "????????????????"  // B0h to DFh: shades, lines, corners, blocks
    "????????????????"
    "????????????????"
    "aBG?SsutFOOd8fen"  // E0h: Greek letters and signs
    "=???||/~???vn2? ";
static_assert(kAscii.size() == 256);

// Line-drawing characters (VT100 special graphics) by code.
struct LineDrawingCode {
  std::uint8_t code;
  char character;
};
constexpr std::string_view kBoxB0 = "aaaxuuukkuxkjjjk";  // B0h to BFh
constexpr std::string_view kBoxC0 = "mvwtqnttmlvwtqnv";  // C0h to CFh
constexpr std::string_view kBoxD0 = "vwwmmllnnjlasxxo";  // D0h to DFh
constexpr LineDrawingCode kOthers[] = {
    {0x04, '`'},  // diamond
    {0x07, '~'},  // bullet
    {0x1C, 'm'},  // right angle: a corner
    {0x9C, '}'},  // pound sign
    {0xE3, '{'},  // pi
    {0xF1, 'g'},  // plus-minus
    {0xF2, 'z'},  // greater or equal
    {0xF3, 'y'},  // less or equal
    {0xF8, 'f'},  // degree
    {0xF9, '~'},  // bullet operator
    {0xFA, '~'},  // middle dot
    {0xFE, '`'},  // small square: the diamond is the nearest solid shape
};

std::array<FallbackGlyph, 256> BuildFallback() {
  std::array<FallbackGlyph, 256> table{};
  for (std::size_t i = 0; i < 256; ++i) table[i] = {kAscii[i], false};
  for (std::size_t i = 0; i < 16; ++i) {
    table[0xB0 + i] = {kBoxB0[i], true};
    table[0xC0 + i] = {kBoxC0[i], true};
    table[0xD0 + i] = {kBoxD0[i], true};
  }
  for (const LineDrawingCode& c : kOthers) table[c.code] = {c.character, true};
  return table;
}

// The line-drawing set replaces 5Fh to 7Eh; some terminals (tmux among them) also
// draw + , - . and 0 from it as arrows and a block, so those need the ASCII set too.
bool SharedByBothSets(char c) {
  return c >= 0x20 && c <= 0x5E && c != '+' && c != ',' && c != '-' && c != '.' && c != '0';
}

bool NamesUtf8(const char* text) {
  return text != nullptr &&
         (::strcasestr(text, "UTF-8") != nullptr || ::strcasestr(text, "UTF8") != nullptr);
}

}  // namespace

const std::array<FallbackGlyph, 256>& FallbackGlyphs() {
  static const std::array<FallbackGlyph, 256> table = BuildFallback();
  return table;
}

bool GlyphFitsSet(std::uint8_t code, Charset charset, SelectedSet selected) {
  if (charset == Charset::kUtf8) return true;
  const FallbackGlyph& g = FallbackGlyphs()[code];
  if (g.line_drawing) return selected == SelectedSet::kLineDrawing;
  return SharedByBothSets(g.character) || selected == SelectedSet::kAscii;
}

std::size_t GlyphBytes(std::uint8_t code, Charset charset) {
  return charset == Charset::kUtf8 ? kCp437Utf8[code].length : 1;
}

void AppendGlyph(std::string& out, std::uint8_t code, Charset charset, SelectedSet& selected) {
  if (charset == Charset::kUtf8) {
    AppendGlyph(out, code);
    return;
  }
  const FallbackGlyph& g = FallbackGlyphs()[code];
  if (!GlyphFitsSet(code, charset, selected)) {
    out += g.line_drawing ? "\x1b(0" : "\x1b(B";
    selected = g.line_drawing ? SelectedSet::kLineDrawing : SelectedSet::kAscii;
  }
  out += g.character;
}

Charset CharsetFor(const char* codeset, const char* locale_variable) {
  if (codeset != nullptr) {
    return ::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0
               ? Charset::kUtf8
               : Charset::kLineDrawing;
  }
  return NamesUtf8(locale_variable) ? Charset::kUtf8 : Charset::kLineDrawing;
}

Charset CharsetOfLocale() {
  const char* variable = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      variable = value;
      break;
    }
  }
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::string codeset;
  const bool set = std::setlocale(LC_CTYPE, "") != nullptr;
  if (set) codeset = ::nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return CharsetFor(set ? codeset.c_str() : nullptr, variable);
}

}  // namespace kvt8::kit
