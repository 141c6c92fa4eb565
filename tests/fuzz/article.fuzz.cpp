// Any byte string as an article file: written to a real file, loaded and indexed by
// the loader, then shown by the viewer on a PC of its own, scrolled through every
// page with every scroll key, and left again.
//
// What the code gives is checked against a model of the article format written
// here from its rules, not from the code: where each line starts (the text ends at
// its first zero byte; only LF divides lines; the index holds what fits in its
// 16,384 words), and the whole screen after every key (frame, header, counters and
// text window). Leaving must give back the screen byte for byte, release both
// blocks and return the keyboard. The same file is then loaded with one paragraph
// of memory too few, which must change nothing at all.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "platform/dos_memory.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "screen/text_screen.h"
#include "viewer/article.h"
#include "viewer/viewer.h"
#include "viewer/viewer_layout.h"

namespace {

using kvt8::platform::Nanoseconds;
using kvt8::screen::TextScreen;

[[noreturn]] void Fail(const char* what, long detail = 0) {
  std::fprintf(stderr, "article fuzz: %s (%ld)\n", what, detail);
  std::abort();
}
void Check(bool ok, const char* what, long detail = 0) {
  if (!ok) Fail(what, detail);
}

constexpr std::uint8_t kLf = 0x0A, kCr = 0x0D, kTab = 0x09;

// --- The article format, from its rules ---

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

ArticleModel ModelOf(std::span<const std::uint8_t> file) {
  constexpr std::size_t kWindow = 64512;  // bytes of text each index window covers
  constexpr std::size_t kWords = 16384;   // 16-bit words of the index block

  ArticleModel m;
  m.text.assign(file.begin(), file.end());
  if (file.empty() || file.back() != kLf) m.text.insert(m.text.end(), {kCr, kLf});
  m.text.insert(m.text.end(), {0, 0});

  const std::size_t end = static_cast<std::size_t>(
      std::find(m.text.begin(), m.text.end(), 0) - m.text.begin());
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
    if (value < 0 && value >= -9999) digits = "-" + std::to_string(-value);
    else digits = std::to_string(value & 0xFFFF);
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
      // The window lies inside the screen (checked once, in CheckViewer). Blanks
      // first, then the characters of the line over them.
      std::uint8_t* const row = &s[kvt8::screen::OffsetOf(layout.window_top - 1 + r,
                                                          layout.window_left - 1)];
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

// --- Keys and what each does to TopLine ---

enum class Key { kEsc, kEnter, kLeft, kUp, kDown, kPgUp, kPgDn, kHome, kEnd, kRight, kPadDown };

std::vector<std::uint8_t> BytesOf(Key key) {
  const auto grey = [](std::uint8_t make) {
    return std::vector<std::uint8_t>{0xE0, make, 0xE0, static_cast<std::uint8_t>(make | 0x80)};
  };
  switch (key) {
    case Key::kEsc: return {0x01, 0x81};
    case Key::kEnter: return {0x1C, 0x9C};
    case Key::kLeft: return grey(0x4B);
    case Key::kUp: return grey(0x48);
    case Key::kDown: return grey(0x50);
    case Key::kPgUp: return grey(0x49);
    case Key::kPgDn: return grey(0x51);
    case Key::kHome: return grey(0x47);
    case Key::kEnd: return grey(0x4F);
    case Key::kRight: return grey(0x4D);
    case Key::kPadDown: return {0x50, 0xD0};  // the keypad's own Down: no viewer key
  }
  return {};
}

// TopLine after `key`, by the scroll rules: Up and PgUp stop at the first body line
// (PgUp only moves by a whole page), Down stops with the last line in the bottom
// row, PgDn and End stop at the last page but never above the first body line.
std::uint16_t Scrolled(Key key, std::uint16_t top, std::uint16_t first, std::uint16_t last,
                       std::uint16_t height) {
  const int t = top, f = first, l = last, page = height - 1;
  const int last_page = std::max(l - page, f);
  int moved = t;
  switch (key) {
    case Key::kUp: moved = t > f ? t - 1 : t; break;
    case Key::kDown: moved = t + height <= l ? t + 1 : t; break;
    case Key::kPgUp: moved = t >= page && t - page >= f ? t - page : t; break;
    case Key::kPgDn: moved = l >= page ? std::min(t + page, last_page) : t; break;
    case Key::kHome: moved = f; break;
    case Key::kEnd: moved = l >= page ? last_page : t; break;
    default: break;
  }
  return static_cast<std::uint16_t>(moved);
}

// The keys pressed in one visit: the jumps, every page down and back up, a run of
// single lines both ways, keys that do nothing, and one of the three leave keys.
std::vector<Key> Script(std::uint16_t last, std::size_t seed) {
  std::vector<Key> keys = {Key::kRight, Key::kPadDown, Key::kEnd, Key::kHome};
  const int pages = last / 20 + 2;
  keys.insert(keys.end(), pages, Key::kPgDn);
  keys.insert(keys.end(), pages, Key::kPgUp);
  const int lines = std::min(int{last} + 2, 120);
  keys.insert(keys.end(), lines, Key::kDown);
  keys.push_back(Key::kEnd);
  keys.insert(keys.end(), std::min(lines, 45), Key::kUp);
  keys.insert(keys.end(), {Key::kPgDn, Key::kPgUp, Key::kHome, Key::kUp, Key::kPgUp});
  const Key leave[] = {Key::kEsc, Key::kEnter, Key::kLeft};
  keys.push_back(leave[seed % 3]);
  return keys;
}

// A PC with nothing attached: a virtual clock, and a keyboard that hands over the
// next key each time the program waits for one (calling `on_idle` first).
class FuzzHost final : public kvt8::platform::Host {
 public:
  std::function<std::vector<std::uint8_t>()> on_idle;
  std::vector<std::uint8_t> borders;

  Nanoseconds Now() override { return now_; }
  void Present(const TextScreen&) override {}
  bool WaitForInput(kvt8::platform::ScanCodeSink& sink,
                    std::optional<Nanoseconds> deadline) override {
    if (deadline) {
      now_ = std::max(now_, *deadline);
      return false;
    }
    Check(static_cast<bool>(on_idle), "the program waited for a key when none was due");
    now_ += std::chrono::milliseconds(50);
    for (const std::uint8_t byte : on_idle()) sink.DeliverScanCode(byte);
    return true;
  }
  void SetBorderColour(std::uint8_t colour) override { borders.push_back(colour); }
  void WriteStandardOutput(std::span<const std::uint8_t>) override {}

 private:
  Nanoseconds now_{0};
};

// Every cell different from its neighbours, so any cell not put back shows.
void FillPattern(TextScreen& screen, std::size_t seed) {
  for (std::size_t i = 0; i < kvt8::screen::kScreenBytes; ++i) {
    screen[i] = static_cast<std::uint8_t>(i * 7 + i / 160 + seed);
  }
}

const std::string& ArticlePath() {
  static const std::string path = [] {
    std::string p = "/tmp/kvt8-fuzz-article-" + std::to_string(::getpid());
    std::atexit([] { ::unlink(ArticlePath().c_str()); });
    return p;
  }();
  return path;
}

void WriteArticle(std::span<const std::uint8_t> bytes) {
  const int fd = ::open(ArticlePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Check(fd >= 0, "cannot write the article file");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    Check(n > 0, "cannot write the article file");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The loader alone: its text and every lookup against the model.
void CheckLoadedIndex(const ArticleModel& model) {
  FuzzHost host;
  kvt8::platform::Pc pc(host);
  kvt8::platform::DosMemory memory;
  kvt8::viewer::Article article(pc, memory);
  Check(article.LoadArticle(ArticlePath().c_str()), "the article did not load");
  const auto text = article.Text();
  Check(std::equal(text.begin(), text.end(), model.text.begin(), model.text.end()),
        "the loaded text is not the file with its ending");
  const kvt8::viewer::ArticleLines lines = article.Lines();
  Check(lines.LastLine() == model.LastLine(), "LastLine", lines.LastLine());
  for (std::size_t n = 0; n <= model.starts.size(); ++n) {
    const auto line = lines.LookupLine(static_cast<std::uint16_t>(n));
    if (n == model.starts.size()) {
      Check(!line, "a line past LastLine was found", static_cast<long>(n));
    } else {
      // A line runs from its start to the end of the text.
      Check(line && line->data() == text.data() + model.starts[n] &&
                line->data() + line->size() == text.data() + text.size(),
            "a line does not start where the file puts it", static_cast<long>(n));
    }
  }
  Check(!lines.LookupLine(0xFFFF), "line 65535 was found");
  article.FreeArticle();
  Check(memory.BlocksInUse() == 0, "blocks still held after FreeArticle");
  Check(host.borders == std::vector<std::uint8_t>{0x0F, 0x00}, "border not white then black");
}

// The whole viewer: every key's screen against the model, then the way back.
void CheckViewer(const ArticleModel& model, std::size_t seed) {
  const kvt8::data::ProgramData& data = kvt8::data::Shipped();
  const ViewModel view{model, kvt8::viewer::ViewerLayout::FromBytes(data.viewer_layout),
                       data.viewer_frame_image};
  const std::uint16_t first = view.FirstBodyLine();
  const std::uint16_t last = model.LastLine();
  const std::vector<Key> keys = Script(last, seed);
  const auto& l = view.layout;
  Check(l.window_top >= 1 && l.window_bottom <= kvt8::screen::kRows && l.window_top <= l.window_bottom &&
            l.window_left >= 1 && l.window_right <= kvt8::screen::kColumns &&
            l.window_left <= l.window_right,
        "the layout's text window is not inside the screen");
  const TextScreen fixed = view.Fixed();

  FuzzHost host;
  kvt8::platform::Pc pc(host);
  kvt8::platform::DosMemory memory;
  kvt8::viewer::Viewer viewer(pc, data, memory);
  FillPattern(pc.Screen(), seed);
  const TextScreen before = pc.Screen();

  std::size_t next = 0;
  std::uint16_t top = first;
  host.on_idle = [&] {
    Check(pc.Screen() == view.Expected(fixed, top), "the viewer screen is not the model's after key",
          static_cast<long>(next));
    Check(next < keys.size(), "the viewer did not leave");
    const Key key = keys[next++];
    top = Scrolled(key, top, first, last, view.Height());
    return BytesOf(key);
  };
  viewer.ViewArticle(ArticlePath().c_str());
  Check(next == keys.size(), "the viewer left before its leave key", static_cast<long>(next));
  Check(pc.Screen() == before, "the screen was not given back as it was");
  Check(memory.BlocksInUse() == 0, "article blocks still held after leaving");
  Check(pc.KeyboardVector() == &pc.Bios(), "the keyboard vector was not given back");
  Check(!pc.Bios().KeyAvailable(), "a viewer key reached the BIOS buffer");
  Check(!host.borders.empty() && host.borders.back() == 0, "the border was left white");
}

// Too little memory for the text block: the viewer must leave everything alone.
void CheckRefusedForMemory(std::size_t file_bytes) {
  FuzzHost host;
  kvt8::platform::Pc pc(host);
  kvt8::platform::DosMemory memory(kvt8::viewer::kIndexParagraphs + file_bytes / 16 + 3);
  kvt8::viewer::Viewer viewer(pc, kvt8::data::Shipped(), memory);
  FillPattern(pc.Screen(), file_bytes);
  const TextScreen before = pc.Screen();
  viewer.ViewArticle(ArticlePath().c_str());
  Check(pc.Screen() == before, "a refused article changed the screen");
  Check(memory.BlocksInUse() == 0, "a refused article kept a block");
  Check(std::count(host.borders.begin(), host.borders.end(), 0x0F) == 0,
        "a refused article turned the border white");
  Check(pc.KeyboardVector() == &pc.Bios(), "a refused article took the keyboard");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  WriteArticle(file);
  const ArticleModel model = ModelOf(file);
  CheckLoadedIndex(model);
  CheckViewer(model, size);
  CheckRefusedForMemory(size);
  return 0;
}
