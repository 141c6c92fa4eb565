// One full redraw of the viewer's text window (21 rows of 80 cells) over a typical
// article: tabs, long lines cut at the row's end, short and empty lines.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "screen/text_screen.h"
#include "viewer/article_text.h"
#include "viewer/line_index.h"
#include "viewer/viewer_display.h"
#include "viewer/viewer_layout.h"

namespace {

using namespace kvt8;

// Setup runs once, outside the timed loop: it builds the text, ends it, indexes its lines and
// hands both to the display, so that only setting the top line and drawing are measured.
void BM_DrawTextWindow(benchmark::State& state) {
  std::string file = "\r\n\r\nArticle :;Bench\r\nWriter :;Bench\r\n";
  for (int i = 0; i < 3000; ++i) {
    switch (i % 4) {
      case 0:
        file += "\tIndented paragraph text with\ttabs in it and more words\r\n";
        break;
      case 1:
        // 120 characters against a row of 80 cells, so 40 of them fall past the row's end.
        file += std::string(120, 'w') + "\r\n";
        break;
      case 2:
        file += "short\r\n";
        break;
      default:
        file += "\r\n";
        break;
    }
  }
  std::vector<std::uint8_t> text(file.begin(), file.end());
  // Room for the suffix has to be there before TerminateText runs; the length it returns then
  // trims the buffer that gets indexed.
  text.resize(file.size() + viewer::kTextSuffixBytes);
  text.resize(viewer::TerminateText(text, file.size()));
  std::array<std::uint16_t, viewer::kIndexWords> index{};
  viewer::BuildLineIndex(text, index);

  const std::array<std::uint8_t, 14> layout_bytes = {0x03, 0x04, 0x05, 0x02, 3,  1, 23,
                                                     80,   1,    14,   1,    48, 1, 69};
  const screen::ScreenImage frame{};
  screen::TextScreen screen;
  viewer::ViewerDisplay display(screen, frame, viewer::ViewerLayout::FromBytes(layout_bytes),
                                viewer::ArticleLines(text, index));
  std::uint16_t top = 4;
  for (auto _ : state) {
    display.SetTopLine(top);
    display.DrawTextWindow();
    benchmark::DoNotOptimize(screen.bytes.data());
    // Tops run from 4 to 2900 and wrap: with 3004 lines in the text, a window of 21 rows is always
    // full.
    top = static_cast<std::uint16_t>(top == 2900 ? 4 : top + 1);
  }
}

BENCHMARK(BM_DrawTextWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
