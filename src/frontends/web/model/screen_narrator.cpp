/*
 * Turns a series of text screens into the words a screen reader should say, by comparing each
 * screen with the one before. Narrate tries three sources in order: a highlight bar that changed,
 * the article viewer's window, and otherwise the rows that are mostly new. The last bar, header
 * and screen are the shared state, replaced at the end of every call, so screens must be passed in
 * the order they were shown. The text stays in code page 437 throughout.
 */
#include "frontends/web/model/screen_narrator.h"

#include <algorithm>

namespace kvt8::web {
namespace {

constexpr std::uint8_t kBlank = 0x20;

// Codes 00h and FFh show as empty cells in code page 437, so they count as spaces.
bool IsBlankCode(std::uint8_t character) {
  return character == kBlank || character == 0x00 || character == 0xFF;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && IsBlankCode(static_cast<std::uint8_t>(text.back()))) text.pop_back();
  std::size_t first = 0;
  while (first < text.size() && IsBlankCode(static_cast<std::uint8_t>(text[first]))) ++first;
  // For text that is all blanks both are 0 here, and the result is empty.
  return text.substr(first);
}

// Whether more than half of a row's printed cells differ from what the row held
// before: a line that came in, not a counter that moved on.
bool MostlyNew(const std::string& before, const std::string& after) {
  // RowText cuts trailing blanks, so the shorter row is read as if padded with spaces.
  const std::size_t length = std::max(before.size(), after.size());
  std::size_t printed = 0, changed = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto old_code = static_cast<std::uint8_t>(i < before.size() ? before[i] : kBlank);
    const auto new_code = static_cast<std::uint8_t>(i < after.size() ? after[i] : kBlank);
    // Cells blank both times are left out, or the gaps between words would weigh against a new
    // line.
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

// Code page 437's pictures: the pointers (10h, 11h, 1Eh, 1Fh), the shades, lines and
// blocks (B0h to DFh) and the small square (FEh).
bool IsPicture(std::uint8_t code) {
  return code == 0x10 || code == 0x11 || code == 0x1E || code == 0x1F ||
         (code >= 0xB0 && code <= 0xDF) || code == 0xFE;
}

// The range 80h to A5h takes in code page 437's accented letters.
bool HasLetterOrDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto code = static_cast<std::uint8_t>(c);
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
           (code >= 'a' && code <= 'z') || (code >= 0x80 && code <= 0xA5);
  });
}

// A line of an article's text window, in words; "blank" for one without any.
std::string WindowLine(const screen::TextScreen& screen, int row) {
  std::string text = RowText(screen, row);
  for (char& c : text) {
    if (IsPicture(static_cast<std::uint8_t>(c))) c = static_cast<char>(kBlank);
  }
  text = Trimmed(std::move(text));
  // Unlike in WordsOf, a line of punctuation alone is kept, and an empty one is still announced,
  // so the listener can follow each line of a scroll.
  return text.empty() ? "blank" : text;
}

}  // namespace

// Pictures become blanks instead of being dropped, so words on either side of a frame line do not
// run together. Text left without a letter or digit, such as a rule of dashes, gives an empty
// string, which the callers that join lines skip.
std::string WordsOf(const std::string& cp437) {
  std::string text = cp437;
  for (char& c : text) {
    if (IsPicture(static_cast<std::uint8_t>(c))) c = static_cast<char>(kBlank);
  }
  text = Trimmed(std::move(text));
  return HasLetterOrDigit(text) ? text : std::string();
}

// Leading blanks stay, so an index into the text is still the screen column, which MostlyNew
// relies on.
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

// Of several bars the one starting furthest right wins, and the lower one on a tie: with a menu's
// bar at column 5 and its submenu's at column 30, the submenu's is taken. The row stays negative
// when there is none.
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
      // The loop's own increment then resumes at the cell after the run, where a bar in another
      // highlight colour may begin.
      column = end - 1;
    }
  }
  return found;
}

// Needs viewer_ set, and last_ still holding the previous screen.
std::string ScreenNarrator::NarrateViewer(const screen::TextScreen& screen,
                                          const HeaderFields& header) const {
  const int top = viewer_->WindowTop(), bottom = viewer_->WindowBottom();
  std::string said;
  // A screen without a header clears last_header_, so coming back to the same article reads its
  // window in full again.
  const bool opened =
      !last_header_ || last_header_->title != header.title || last_header_->writer != header.writer;
  if (opened) {
    said = header.title;
    if (!header.writer.empty()) said += ", by " + header.writer;
    if (!header.line.empty()) said += ", line " + header.line + " of " + header.lines;
    for (int row = top; row <= bottom; ++row) {
      const std::string words = WordsOf(RowText(screen, row));
      if (!words.empty()) AppendLine(said, words);
    }
    return said;
  }
  std::vector<std::string> before, after;
  for (int row = top; row <= bottom; ++row) {
    before.push_back(RowText(last_, row));
    after.push_back(RowText(screen, row));
  }
  if (before == after) return said;  // the counter alone, or nothing
  // A scroll by k lines: the window's rows moved up (down) by k, k new ones came in
  // at the bottom (top). The smallest such k is the one taken.
  const int height = bottom - top + 1;
  for (int k = 1; k < height; ++k) {
    const auto shift = static_cast<std::ptrdiff_t>(k);
    if (std::equal(after.begin(), after.end() - shift, before.begin() + shift)) {
      for (int row = bottom - k + 1; row <= bottom; ++row) {
        AppendLine(said, WindowLine(screen, row));
      }
      return said;
    }
    if (std::equal(after.begin() + shift, after.end(), before.begin())) {
      for (int row = top; row < top + k; ++row) AppendLine(said, WindowLine(screen, row));
      return said;
    }
  }
  // No shift fits, as after a jump further than the window is high. Lines that stood anywhere in
  // the old window are passed over, and blank ones are silent here.
  for (int row = top; row <= bottom; ++row) {
    const std::string& text = after[static_cast<std::size_t>(row - top)];
    if (std::find(before.begin(), before.end(), text) != before.end()) continue;
    const std::string words = WordsOf(text);
    if (!words.empty()) AppendLine(said, words);
  }
  return said;
}

std::string ScreenNarrator::Narrate(const screen::TextScreen& screen) {
  std::string said;
  const Bar bar = FindBar(screen);
  std::optional<HeaderFields> header;
  if (viewer_) header = viewer_->Read(screen);
  // A bar that stays as it was falls through, so changes elsewhere on the screen are still spoken.
  if (bar.row >= 0 && bar != last_bar_) {
    said = WordsOf(bar.text);
  } else if (header) {
    said = NarrateViewer(screen, *header);
  } else if (screen.bytes != last_.bytes) {
    // A new row is checked against all the old ones, so text that merely moved to another row is
    // not repeated; MostlyNew then compares it with its own row's old text.
    std::vector<std::string> before;
    for (int row = 0; row < screen::kRows; ++row) before.push_back(RowText(last_, row));
    for (int row = 0; row < screen::kRows; ++row) {
      std::string text = RowText(screen, row);
      if (Trimmed(text).empty()) continue;
      if (std::find(before.begin(), before.end(), text) != before.end()) continue;
      if (!MostlyNew(before[static_cast<std::size_t>(row)], text)) continue;
      const std::string words = WordsOf(text);
      if (!words.empty()) AppendLine(said, words);
    }
  }
  // Updated even when nothing was said, or the next call would compare with an outdated screen.
  // The header is moved from here, so it must not be read after this.
  last_bar_ = bar;
  last_header_ = std::move(header);
  last_ = screen;
  return said;
}

}  // namespace kvt8::web
