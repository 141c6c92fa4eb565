// One full-screen scaling of the text picture by the VGA library's sharp scaler (every
// row changed, as when the viewer scrolls): the logo screen at the window's text area
// sizes of the 4:3 picture fullscreen at 1920x1080 (1408x1038), in an odd window
// (883x651) and at a whole factor (1440x800, nearest neighbour only).
//
//   build/bench/bench_vga_sharp_scaler
#include <benchmark/benchmark.h>

#include <algorithm>

#include "data/shipped_data.h"
#include "frontends/vga/sharp_scaler.h"
#include "frontends/vga/text_rasterizer.h"

namespace {

using namespace kvt8;

void BM_ScaleWholeScreen(benchmark::State& state) {
  screen::TextScreen screen;
  const auto image = data::Shipped().main_screen_image;
  std::copy(image.begin(), image.end(), screen.bytes.begin());
  vga::TextRasterizer rasterizer;
  rasterizer.Update(screen);
  vga::SharpScaler scaler;
  scaler.Resize({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
  for (auto _ : state) {
    const vga::PixelRows rows = scaler.Update(rasterizer.Pixels(), {0, screen::kRows});
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(scaler.Pixels().data());
  }
  state.counters["output_megapixels"] = static_cast<double>(state.range(0) * state.range(1)) / 1e6;
}
BENCHMARK(BM_ScaleWholeScreen)
    ->Args({1408, 1038})
    ->Args({883, 651})
    ->Args({1440, 800})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
