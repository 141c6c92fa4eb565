#include "viewer/line_index.h"

#include <cstring>

namespace kvt8::viewer {
namespace {

// One window of the table while it is walked or written: where its count word is
// and where in the text its base lies.
struct IndexWindow {
  std::size_t count_word = 1;
  std::size_t base = 0;

  IndexWindow Next(std::size_t count) const {
    return {count_word + count + 1, base + kWindowBytes};
  }
};

// Appends records and windows to the table, never past its last word.
class IndexWriter {
 public:
  explicit IndexWriter(LineIndex index) : index_(index) {
    index_[0] = 0;
    index_[1] = 0;
  }

  std::uint16_t Records() const { return index_[0]; }

  // Records a line start, given as an offset into the text, in the current
  // window. Pre: it lies in the current window. False when no word is left.
  bool Record(std::size_t start) {
    if (next_word_ >= kIndexWords) return false;
    index_[next_word_++] = static_cast<std::uint16_t>(start - window_.base);
    ++index_[window_.count_word];
    ++index_[0];
    return true;
  }

  // Begins new windows until `position` lies in the current one. False when no
  // word is left for a window's count.
  bool ReachWindowOf(std::size_t position) {
    while (position - window_.base >= kWindowBytes) {
      if (next_word_ >= kIndexWords) return false;
      window_ = window_.Next(index_[window_.count_word]);
      index_[window_.count_word] = 0;
      ++next_word_;
    }
    return true;
  }

 private:
  LineIndex index_;
  IndexWindow window_;         // the current window
  std::size_t next_word_ = 2;  // the next free word of the table
};

}  // namespace

void BuildLineIndex(std::span<const std::uint8_t> text, LineIndex index) {
  const std::uint8_t* const data = text.data();
  // The first zero byte ends the text; nothing after it counts.
  const void* zero = std::memchr(data, 0, text.size());
  const std::size_t end =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data)
                      : text.size();

  IndexWriter writer(index);
  std::size_t p = 0;
  // False when the table ran out before the record after the last LF was made.
  bool reached_end = true;
  for (;;) {
    const std::size_t start = p;
    const void* lf = std::memchr(data + p, kLf, end - p);
    const bool ended_by_lf = lf != nullptr;
    p = ended_by_lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - data) + 1
                    : end + 1;
    if (!writer.Record(start)) {
      reached_end = false;
      break;
    }
    if (!writer.ReachWindowOf(p)) {
      reached_end = !ended_by_lf;
      break;
    }
    if (!ended_by_lf) break;
  }

  const std::uint16_t records = writer.Records();
  if (!reached_end) {
    // Every record so far starts a line that ends with its LF.
    index[0] = static_cast<std::uint16_t>(records - 1);
  } else if (records >= 2) {
    // The last record is the start of what follows the last LF: no line.
    index[0] = static_cast<std::uint16_t>(records - 2);
  } else {
    // No LF before the zero byte: one empty line, the LF that ends the text.
    // Within kMaxTextBytes it always fits; otherwise LookupLine finds nothing.
    const std::size_t final_lf = text.size() - 3;
    IndexWriter empty_article(index);
    if (empty_article.ReachWindowOf(final_lf)) empty_article.Record(final_lf);
    index[0] = 0;
  }
}

std::optional<std::span<const std::uint8_t>> ArticleLines::LookupLine(std::uint16_t n) const {
  if (n > LastLine()) return std::nullopt;
  std::size_t rest = n;
  IndexWindow window;
  for (;;) {
    if (window.count_word >= kIndexWords) return std::nullopt;
    const std::size_t count = index_[window.count_word];
    if (rest < count) break;
    rest -= count;
    window = window.Next(count);
  }
  const std::size_t start_word = window.count_word + 1 + rest;
  if (start_word >= kIndexWords) return std::nullopt;
  const std::size_t start = window.base + index_[start_word];
  if (start >= text_.size()) return std::nullopt;
  return text_.subspan(start);
}

}  // namespace kvt8::viewer
