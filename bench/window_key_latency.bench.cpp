// Time from an X key event to the frame that shows its effect, in kvt8-window under
// Xvfb: the key goes in through XTest (the time taken just before), the frame's time
// comes from the reader's frame log (just after its present returned), both on
// CLOCK_MONOTONIC. In the menu a key is drawn at once; in the viewer a scroll first
// waits for the end of the display frame (a 70 Hz clock without vsync), so there the
// figure holds that wait, 0 to 14.3 ms, spread evenly.
//
//   build/bench/bench_window_key_latency
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "support/window_on_xvfb.h"

namespace {

using std::chrono::milliseconds;

// Presses `keys` in turn `presses` times, each time waiting for its frame, and
// reports the median and 99th percentile of press-to-frame.
void PressToFrame(benchmark::State& state, kvt8::bench::WindowOnXvfb& reader,
                  const std::vector<std::string>& keys, int presses) {
  std::vector<double> latencies_us;
  std::mt19937 random(8);
  std::uniform_int_distribution<int> gap_ms(5, 25);
  int missed = 0;
  for (int i = 0; i < presses; ++i) {
    const std::string& key = keys[static_cast<std::size_t>(i) % keys.size()];
    const std::int64_t sent = kvt8::bench::MonotonicNs();
    reader.Press(key);
    const auto frame = reader.NextFrame(milliseconds(2000));
    reader.Release(key);
    if (frame) latencies_us.push_back(static_cast<double>(*frame - sent) / 1e3);
    else ++missed;
    reader.Settle(milliseconds(gap_ms(random)));  // nothing else is drawn meanwhile
  }
  std::sort(latencies_us.begin(), latencies_us.end());
  const auto at = [&](double q) {
    return latencies_us.empty() ? -1.0 : latencies_us[static_cast<std::size_t>(q * static_cast<double>(latencies_us.size() - 1))];
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = at(1.0);
  state.counters["presses"] = static_cast<double>(latencies_us.size());
  state.counters["missed"] = missed;
}

void MenuDownUp(benchmark::State& state) {
  for (auto _ : state) {
    kvt8::bench::WindowOnXvfb reader("dummy");
    reader.TapAndWait("m");
    PressToFrame(state, reader, {"Down", "Up"}, static_cast<int>(state.range(0)));
  }
}

void ViewerDownUp(benchmark::State& state) {
  for (auto _ : state) {
    kvt8::bench::WindowOnXvfb reader("dummy");
    reader.TapAndWait("m");
    if (!reader.OpenLargestArticle()) {
      state.SkipWithError("could not open the article");
      return;
    }
    // Away from the top, so that Up scrolls as well.
    reader.TapAndWait("Next");
    PressToFrame(state, reader, {"Down", "Up"}, static_cast<int>(state.range(0)));
  }
}

BENCHMARK(MenuDownUp)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewerDownUp)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
