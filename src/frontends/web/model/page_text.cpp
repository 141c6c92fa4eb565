/*
 * Converts code page 437 to UTF-8 a byte at a time through kit::AppendGlyph. The two entry points
 * differ in what 0Ah means: a line break in joined text, a glyph in a screen cell.
 */
#include "frontends/web/model/page_text.h"

#include "frontends/kit/cp437.h"
#include "frontends/web/model/screen_narrator.h"

namespace kvt8::web {
namespace {

void AppendCodes(std::string& out, std::string_view cp437) {
  for (const char byte : cp437) kit::AppendGlyph(out, static_cast<std::uint8_t>(byte));
}

}  // namespace

std::string Cp437AsUnicode(std::string_view cp437) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = cp437.find('\n', start);
    // The last piece has no LF after it. Text ending in LF leaves an empty last piece, so the
    // final line break is kept.
    AppendCodes(out, cp437.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

std::string ScreenAsUnicode(const screen::TextScreen& screen) {
  std::string rows;
  for (int row = 0; row < screen::kRows; ++row) {
    if (row > 0) rows += '\n';
    AppendCodes(rows, RowText(screen, row));
  }
  return rows;
}

}  // namespace kvt8::web
