#include "frontends/web/model/page_text.h"

#include "frontends/kit/cp437.h"
#include "frontends/web/model/screen_narrator.h"

namespace kvt8::web {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendCodes(std::string& out, std::string_view cp437) {
  for (const char byte : cp437) AppendUtf8(out, kit::kCp437ToUnicode[static_cast<std::uint8_t>(byte)]);
}

}  // namespace

std::string Cp437AsUnicode(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char byte : cp437) {
    if (byte == '\n') {
      out += '\n';
      continue;
    }
    AppendUtf8(out, kit::kCp437ToUnicode[static_cast<std::uint8_t>(byte)]);
  }
  return out;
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
