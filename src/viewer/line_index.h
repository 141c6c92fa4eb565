// The line index of an article text: 16,384 16-bit words (one 32 KB block). Word 0
// holds LastLine; from word 1 on come the index windows, each a count word c and
// then c start words. Window k covers the text from k * 64,512 bytes on (its base);
// a start word is a line's first byte counted from its window's base. The starts of
// all windows, in order, are the starts of lines 0, 1, 2, ... of the text.
//
// Beyond what the windows are designed for, this index stays exact or stops short,
// and never writes past its 16,384 words:
//  - a line long enough to run past the end of its window's 64 KB (or past
//    several windows) is followed by as many empty windows as it takes for the
//    next line's start to lie in a window again, so lines of any length are
//    indexed at their true starts;
//  - a text with more lines than the table holds keeps the lines that fit, each of
//    them whole; LastLine is then the last line recorded;
//  - a zero byte before the first LF leaves no line of the text; the article
//    then reads as one empty line (the text's own final LF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "viewer/article_text.h"

namespace kvt8::viewer {

inline constexpr std::size_t kIndexWords = 16384;
inline constexpr std::uint32_t kIndexParagraphs = 0x800;  // 32,768 bytes
inline constexpr std::size_t kWindowBytes = 64512;        // FC00h

// Every window that holds a line costs its count word and at least one start word,
// so no text of more than this many windows can ever be indexed to its end.
inline constexpr std::size_t kMaxWindows = (kIndexWords - 1) / 2;  // 8,191
inline constexpr std::size_t kMaxTextBytes = kMaxWindows * kWindowBytes;
// The largest article file that can be loaded: its text, with the 4 bytes that
// loading may add, fits in kMaxWindows windows. 528,417,788 bytes.
inline constexpr std::uint32_t kMaxArticleFileBytes =
    static_cast<std::uint32_t>(kMaxTextBytes - kTextSuffixBytes);

using LineIndex = std::span<std::uint16_t, kIndexWords>;
using ConstLineIndex = std::span<const std::uint16_t, kIndexWords>;

// Fills `index` from `text` in one pass. Pre: `text` ends with LF, 0, 0 (see
// TerminateText) and is at most kMaxTextBytes long.
void BuildLineIndex(std::span<const std::uint8_t> text, LineIndex index);

// An article text with its built index: how the viewer finds its lines.
class ArticleLines {
 public:
  // Pre: `index` was built from `text` by BuildLineIndex; both outlive this.
  ArticleLines(std::span<const std::uint8_t> text, ConstLineIndex index)
      : text_(text), index_(index) {}

  // The number of the text's last line (word 0 of the index).
  std::uint16_t LastLine() const { return index_[0]; }

  // Line n from its first byte to the end of the text (so it always holds the
  // line's LF); nullopt when n > LastLine. Costs one step per window before the
  // line's own.
  std::optional<std::span<const std::uint8_t>> LookupLine(std::uint16_t n) const;

 private:
  std::span<const std::uint8_t> text_;
  ConstLineIndex index_;
};

}  // namespace kvt8::viewer
