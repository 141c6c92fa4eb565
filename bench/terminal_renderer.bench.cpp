// The renderer alone: a full repaint of a busy screen, the highlight bar moving,
// and a text window of 21 rows scrolling by one line (found as a shifted band and
// sent as a scroll of a region).
//
//   build-term/bench/bench_terminal_renderer
#include <benchmark/benchmark.h>

#include <vector>

#include "frontends/terminal/screen_renderer.h"

namespace {

using kvt8::kit::ColourMode;
using kvt8::screen::OffsetOf;
using kvt8::screen::TextScreen;
using kvt8::terminal::ScreenRenderer;

TextScreen Busy() {
  TextScreen s;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      s.WriteCell(OffsetOf(row, column), static_cast<std::uint8_t>(0xB0 + (row + column) % 48),
                  static_cast<std::uint8_t>((row * 7 + column / 5) % 128));
    }
  }
  return s;
}

void FullRepaint(benchmark::State& state) {
  ScreenRenderer renderer(state.range(0) == 0 ? ColourMode::kStandard16 : ColourMode::kTrueColour);
  const TextScreen s = Busy();
  std::string out;
  for (auto _ : state) {
    renderer.Invalidate();
    out.clear();
    renderer.Render(s, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(FullRepaint)->Arg(0)->Arg(1);

void BarMove(benchmark::State& state) {
  ScreenRenderer renderer(ColourMode::kStandard16);
  TextScreen s = Busy();
  std::string out;
  renderer.Render(s, out);
  int bar = 0;
  for (auto _ : state) {
    for (int k = 0; k < 22; ++k) {
      s[OffsetOf(1 + bar, 2 + k) + 1u] = 0x1B;
      s[OffsetOf(1 + (bar + 1) % 7, 2 + k) + 1u] = 0x4F;
    }
    bar = (bar + 1) % 7;
    out.clear();
    renderer.Render(s, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BarMove);

// Rows 2 to 22 show lines `first` on of a text whose lines all differ.
TextScreen TextWindow(int first) {
  TextScreen s = Busy();
  for (int row = 2; row <= 22; ++row) {
    const int line = first + row - 2;
    for (int column = 0; column < 80; ++column) {
      const bool text = column < 30 + line % 45;
      const auto code =
          text ? static_cast<std::uint8_t>('a' + (line * 7 + column) % 26) : std::uint8_t{' '};
      s.WriteCell(OffsetOf(row, column), code, 0x03);
    }
  }
  return s;
}

void BandScroll(benchmark::State& state) {
  ScreenRenderer renderer(ColourMode::kStandard16);
  std::vector<TextScreen> pages;
  for (int first = 0; first < 64; ++first) pages.push_back(TextWindow(first));
  std::string out;
  renderer.Render(pages[0], out);
  // Down to the last page a line at a time, then back up the same way.
  int at = 0, step = 1;
  for (auto _ : state) {
    if (at + step < 0 || at + step >= static_cast<int>(pages.size())) step = -step;
    at += step;
    out.clear();
    renderer.Render(pages[static_cast<std::size_t>(at)], out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BandScroll);

}  // namespace

BENCHMARK_MAIN();
