// A model of article files and of the viewer's screen, written from the file
// format and the layout rules rather than from the code: where each line of a file
// starts, what every screen of the viewer shows, and where each scroll key takes
// the window. The fuzz target and the soak both check the program against it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "screen/text_screen.h"
#include "viewer/viewer_layout.h"

namespace kvt8::testing {

using screen::TextScreen;

constexpr std::uint8_t kLf = 0x0A, kCr = 0x0D, kTab = 0x09;

// What the index records of a text: the start of each line it can find again.
struct ArticleModel {
  std::vector<std::uint8_t> text;   // the file, CR LF unless it ends with LF, 0, 0
  std::vector<std::size_t> starts;  // lines 0 .. LastLine

  std::uint16_t LastLine() const { return static_cast<std::uint16_t>(starts.size() - 1); }
  // The line's visible bytes: up to its first CR or LF.
  std::span<const std::uint8_t> Visible(std::size_t n) const {
    std::size_t end = starts[n];
    while (text[end] != kCr && text[end] != kLf) ++end;
    return {text.data() + starts[n], end - starts[n]};
  }
};

inline ArticleModel ModelOf(std::span<const std::uint8_t> file) {
  constexpr std::size_t kWindow = 64512;  // bytes of text each index window covers
  constexpr std::size_t kWords = 16384;   // 16-bit words of the index block

  ArticleModel m;
  m.text.assign(file.begin(), file.end());
  if (file.empty() || file.back() != kLf) m.text.insert(m.text.end(), {kCr, kLf});
  m.text.insert(m.text.end(), {0, 0});

  const std::size_t end =
      static_cast<std::size_t>(std::find(m.text.begin(), m.text.end(), 0) - m.text.begin());
  // Word 0 is LastLine, word 1 the first window's count; every line costs a word,
  // every window begun after the first one more.
  std::size_t words = 2;
  std::size_t window = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (m.text[i] != kLf) continue;
    words += start / kWindow - window + 1;
    window = start / kWindow;
    if (words > kWords) break;
    m.starts.push_back(start);
    start = i + 1;
  }
  // No line at all before the zero: the text's own final LF reads as one empty line.
  if (m.starts.empty()) m.starts.push_back(m.text.size() - 3);
  return m;
}

// --- The viewer screen, from its layout ---

struct ViewModel {
  const ArticleModel& article;
  kvt8::viewer::ViewerLayout layout;
  kvt8::screen::ScreenImageView frame;

  bool TitlePlaced() const { return layout.title_row != 0 || layout.title_col != 0; }
  bool WriterPlaced() const { return layout.writer_row != 0 || layout.writer_col != 0; }
  bool CountersPlaced() const { return layout.counter_row != 0 || layout.counter_col != 0; }
  std::uint16_t FirstBodyLine() const {
    return static_cast<std::uint16_t>((TitlePlaced() ? 3 : 0) + (WriterPlaced() ? 1 : 0));
  }
  std::uint16_t Height() const {
    return static_cast<std::uint16_t>(layout.window_bottom - layout.window_top + 1);
  }

  static void Put(TextScreen& s, int row, int column, std::uint8_t c, std::uint8_t a) {
    if (row < 0 || row >= kvt8::screen::kRows || column < 0 || column >= kvt8::screen::kColumns) {
      return;
    }
    s.WriteCell(kvt8::screen::OffsetOf(row, column), c, a);
  }

  // Line `n` from byte `skip` (one ";" more skipped), capitals bright, cut at the
  // field; nothing when the line is shorter than its label.
  void Field(TextScreen& s, std::size_t n, std::size_t skip, std::uint8_t attr, int row, int col,
             int cells) const {
    if (n > article.LastLine()) return;
    const auto bytes = article.Visible(n);
    if (bytes.size() < skip) return;
    std::size_t at = skip;
    if (at < bytes.size() && bytes[at] == ';') ++at;
    for (int i = 0; at < bytes.size() && i < cells && col - 1 + i < kvt8::screen::kColumns;
         ++i, ++at) {
      const bool capital = bytes[at] >= 'A' && bytes[at] <= 'Z';
      Put(s, row - 1, col - 1 + i, bytes[at],
          static_cast<std::uint8_t>(capital ? attr | 0x08 : attr & ~0x08));
    }
  }

  // A counter's 5 cells: lines before the body as a minus and their distance.
  void Counter(TextScreen& s, int value, int col, bool right_aligned) const {
    std::string digits;
    if (value < 0 && value >= -9999)
      digits.append("-").append(std::to_string(-value));
    else
      digits = std::to_string(value & 0xFFFF);
    std::string cells(5, ' ');
    cells.replace(right_aligned ? 5 - digits.size() : 0, digits.size(), digits);
    for (int i = 0; i < 5; ++i) {
      Put(s, layout.counter_row - 1, col - 1 + i, static_cast<std::uint8_t>(cells[i]),
          layout.counter_attr);
    }
  }

  // The frame with the header and the total counter: what stays while scrolling.
  TextScreen Fixed() const {
    TextScreen s;
    std::copy(frame.begin(), frame.end(), s.bytes.begin());
    if (TitlePlaced()) Field(s, 2, 9, layout.title_attr, layout.title_row, layout.title_col, 23);
    if (WriterPlaced()) {
      Field(s, 3, 8, layout.writer_attr, layout.writer_row, layout.writer_col, 20);
    }
    if (CountersPlaced()) {
      Counter(s, int{article.LastLine()} - FirstBodyLine(), layout.counter_col + 6, false);
    }
    return s;
  }

  // The whole screen with `top` at the window's first row, over `fixed`.
  TextScreen Expected(const TextScreen& fixed, std::uint16_t top) const {
    TextScreen s = fixed;
    if (CountersPlaced()) Counter(s, int{top} - FirstBodyLine(), layout.counter_col, true);
    const int width = layout.window_right - layout.window_left + 1;
    std::array<std::uint8_t, kvt8::screen::kRowBytes> blank_row;
    for (std::size_t i = 0; i < blank_row.size(); i += 2) {
      blank_row[i] = ' ';
      blank_row[i + 1] = layout.body_attr;
    }
    for (int r = 0; r < Height(); ++r) {
      // Pre: the window lies inside the screen. Blanks
      // first, then the characters of the line over them.
      std::uint8_t* const row =
          &s[kvt8::screen::OffsetOf(layout.window_top - 1 + r, layout.window_left - 1)];
      std::copy_n(blank_row.begin(), 2 * width, row);
      const std::uint16_t n = static_cast<std::uint16_t>(top + r);
      if (n > article.LastLine()) continue;
      int cells = 0;
      for (const std::uint8_t byte : article.Visible(n)) {
        if (cells == width) break;
        if (byte == kTab) {
          const int blanks = 8 - (layout.window_left - 1 + cells) % 8;
          if (blanks > width - cells) break;
          cells += blanks;
        } else {
          row[2 * cells++] = byte;
        }
      }
    }
    return s;
  }
};

// --- The viewer keys and what each does to TopLine ---

enum class ViewerKey {
  kEsc,
  kEnter,
  kLeft,
  kUp,
  kDown,
  kPgUp,
  kPgDn,
  kHome,
  kEnd,
  kRight,
  kPadDown
};

inline std::vector<std::uint8_t> ViewerKeyBytes(ViewerKey key) {
  const auto grey = [](std::uint8_t make) {
    return std::vector<std::uint8_t>{0xE0, make, 0xE0, static_cast<std::uint8_t>(make | 0x80)};
  };
  switch (key) {
    case ViewerKey::kEsc:
      return {0x01, 0x81};
    case ViewerKey::kEnter:
      return {0x1C, 0x9C};
    case ViewerKey::kLeft:
      return grey(0x4B);
    case ViewerKey::kUp:
      return grey(0x48);
    case ViewerKey::kDown:
      return grey(0x50);
    case ViewerKey::kPgUp:
      return grey(0x49);
    case ViewerKey::kPgDn:
      return grey(0x51);
    case ViewerKey::kHome:
      return grey(0x47);
    case ViewerKey::kEnd:
      return grey(0x4F);
    case ViewerKey::kRight:
      return grey(0x4D);
    case ViewerKey::kPadDown:
      return {0x50, 0xD0};  // the keypad's own Down: no viewer key
  }
  return {};
}

// TopLine after `key`, by the scroll rules: Up and PgUp stop at the first body line
// (PgUp only moves by a whole page), Down stops with the last line in the bottom
// row, PgDn and End stop at the last page but never above the first body line.
inline std::uint16_t Scrolled(ViewerKey key, std::uint16_t top, std::uint16_t first,
                              std::uint16_t last, std::uint16_t height) {
  const int t = top, f = first, l = last, page = height - 1;
  const int last_page = std::max(l - page, f);
  int moved = t;
  switch (key) {
    case ViewerKey::kUp:
      moved = t > f ? t - 1 : t;
      break;
    case ViewerKey::kDown:
      moved = t + height <= l ? t + 1 : t;
      break;
    case ViewerKey::kPgUp:
      moved = t >= page && t - page >= f ? t - page : t;
      break;
    case ViewerKey::kPgDn:
      moved = l >= page ? std::min(t + page, last_page) : t;
      break;
    case ViewerKey::kHome:
      moved = f;
      break;
    case ViewerKey::kEnd:
      moved = l >= page ? last_page : t;
      break;
    default:
      break;
  }
  return static_cast<std::uint16_t>(moved);
}

}  // namespace kvt8::testing
