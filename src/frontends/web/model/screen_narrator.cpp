#include "frontends/web/model/screen_narrator.h"

#include <algorithm>

namespace kvt8::web {
namespace {

constexpr std::uint8_t kBlank = 0x20;

bool IsBlankCode(std::uint8_t character) {
  return character == kBlank || character == 0x00 || character == 0xFF;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && IsBlankCode(static_cast<std::uint8_t>(text.back()))) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && IsBlankCode(static_cast<std::uint8_t>(text[first]))) ++first;
  return text.substr(first);
}

// Whether more than half of a row's printed cells differ from what the row held
// before: a line that came in, not a counter that moved on.
bool MostlyNew(const std::string& before, const std::string& after) {
  const std::size_t length = std::max(before.size(), after.size());
  std::size_t printed = 0, changed = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto old_code = static_cast<std::uint8_t>(i < before.size() ? before[i] : kBlank);
    const auto new_code = static_cast<std::uint8_t>(i < after.size() ? after[i] : kBlank);
    if (IsBlankCode(old_code) && IsBlankCode(new_code)) continue;
    ++printed;
    if (old_code != new_code) ++changed;
  }
  return 2 * changed > printed;
}

void AppendLine(std::string& out, const std::string& line) {
  if (!out.empty()) out += '\n';
  out += line;
}

}  // namespace

std::string RowText(const screen::TextScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < screen::kColumns; ++column) {
    text += static_cast<char>(screen.CharacterAt(row, column));
  }
  while (!text.empty() && IsBlankCode(static_cast<std::uint8_t>(text.back()))) text.pop_back();
  return text;
}

bool ScreenNarrator::IsHighlight(std::uint8_t attribute) const {
  return std::find(highlight_attributes_.begin(), highlight_attributes_.end(), attribute) !=
         highlight_attributes_.end();
}

ScreenNarrator::Bar ScreenNarrator::FindBar(const screen::TextScreen& screen) const {
  Bar found;
  for (int row = 0; row < screen::kRows; ++row) {
    for (int column = 0; column < screen::kColumns; ++column) {
      const std::uint8_t attribute = screen.AttributeAt(row, column);
      if (!IsHighlight(attribute)) continue;
      if (column > 0 && screen.AttributeAt(row, column - 1) == attribute) continue;
      int end = column;
      while (end < screen::kColumns && screen.AttributeAt(row, end) == attribute) ++end;
      std::string text;
      for (int c = column; c < end; ++c) text += static_cast<char>(screen.CharacterAt(row, c));
      text = Trimmed(std::move(text));
      // A bar holds a label; a run of blanks in that colour is part of a picture.
      if (!text.empty() && (found.row < 0 || column >= found.column)) {
        found = {row, column, std::move(text)};
      }
      column = end - 1;
    }
  }
  return found;
}

std::string ScreenNarrator::Narrate(const screen::TextScreen& screen) {
  std::string said;
  const Bar bar = FindBar(screen);
  if (bar.row >= 0 && bar != last_bar_) {
    said = bar.text;
  } else if (screen.bytes != last_.bytes) {
    std::vector<std::string> before;
    for (int row = 0; row < screen::kRows; ++row) before.push_back(RowText(last_, row));
    for (int row = 0; row < screen::kRows; ++row) {
      std::string text = RowText(screen, row);
      if (Trimmed(text).empty()) continue;
      if (std::find(before.begin(), before.end(), text) != before.end()) continue;
      if (!MostlyNew(before[static_cast<std::size_t>(row)], text)) continue;
      AppendLine(said, Trimmed(std::move(text)));
    }
  }
  last_bar_ = bar;
  last_ = screen;
  return said;
}

}  // namespace kvt8::web
