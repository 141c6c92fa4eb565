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
#include "viewer/article.h"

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
#include "support/article_model.h"
#include "viewer/viewer.h"
#include "viewer/viewer_layout.h"

namespace {

using kvt8::platform::Nanoseconds;
using kvt8::screen::TextScreen;
using namespace kvt8::testing;

[[noreturn]] void Fail(const char* what, long detail = 0) {
  std::fprintf(stderr, "article fuzz: %s (%ld)\n", what, detail);
  std::abort();
}
void Check(bool ok, const char* what, long detail = 0) {
  if (!ok) Fail(what, detail);
}

// The keys pressed in one visit: the jumps, every page down and back up, a run of
// single lines both ways, keys that do nothing, and one of the three leave keys.
std::vector<ViewerKey> Script(std::uint16_t last, std::size_t seed) {
  using enum ViewerKey;
  std::vector<ViewerKey> keys = {kRight, kPadDown, kEnd, kHome};
  const int pages = last / 20 + 2;
  keys.insert(keys.end(), pages, kPgDn);
  keys.insert(keys.end(), pages, kPgUp);
  const int lines = std::min(int{last} + 2, 120);
  keys.insert(keys.end(), lines, kDown);
  keys.push_back(kEnd);
  keys.insert(keys.end(), std::min(lines, 45), kUp);
  keys.insert(keys.end(), {kPgDn, kPgUp, kHome, kUp, kPgUp});
  const ViewerKey leave[] = {kEsc, kEnter, kLeft};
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
  const std::vector<ViewerKey> keys = Script(last, seed);
  const auto& l = view.layout;
  Check(l.window_top >= 1 && l.window_bottom <= kvt8::screen::kRows &&
            l.window_top <= l.window_bottom && l.window_left >= 1 &&
            l.window_right <= kvt8::screen::kColumns && l.window_left <= l.window_right,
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
    Check(pc.Screen() == view.Expected(fixed, top),
          "the viewer screen is not the model's after key", static_cast<long>(next));
    Check(next < keys.size(), "the viewer did not leave");
    const ViewerKey key = keys[next++];
    top = Scrolled(key, top, first, last, view.Height());
    return ViewerKeyBytes(key);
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
