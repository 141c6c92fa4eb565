// Time from an X key event to the frame that shows its effect, in kvt8-window under
// Xvfb: the key goes in through XTest (the time taken just before), the frame's time
// comes from the reader's frame log (just after its present returned), both on
// CLOCK_MONOTONIC. In the menu a key is drawn at once; in the viewer too, since the
// presses come more than a 70 Hz frame apart (without vsync a redraw waits only for
// the frame of the one before it).
//
// HeldDownInViewer holds grey Down for a few seconds and lets the X server repeat
// it: the frames per second while it repeats are the scroll rate a user sees, which
// should be the server's repeat rate (25 a second by default, the first argument 0;
// otherwise every that many milliseconds), as long as that is below the display's 70
// frames a second, and 70 where the repeats come faster.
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
    if (frame)
      latencies_us.push_back(static_cast<double>(*frame - sent) / 1e3);
    else
      ++missed;
    reader.Settle(milliseconds(gap_ms(random)));  // nothing else is drawn meanwhile
  }
  std::sort(latencies_us.begin(), latencies_us.end());
  const auto at = [&](double q) {
    return latencies_us.empty() ? -1.0
                                : latencies_us[static_cast<std::size_t>(
                                      q * static_cast<double>(latencies_us.size() - 1))];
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

void HeldDownInViewer(benchmark::State& state) {
  const milliseconds held(state.range(0));
  const auto repeat_interval_ms = static_cast<int>(state.range(1));
  for (auto _ : state) {
    kvt8::bench::WindowOnXvfb reader("dummy");
    if (repeat_interval_ms > 0 && !reader.SetRepeat(300, repeat_interval_ms)) {
      state.SkipWithError("could not set the key repeat");
      return;
    }
    reader.TapAndWait("m");
    if (!reader.OpenLargestArticle()) {
      state.SkipWithError("could not open the article");
      return;
    }
    std::vector<std::int64_t> frames;
    const std::int64_t pressed = kvt8::bench::MonotonicNs();
    const std::int64_t release_at = pressed + std::chrono::nanoseconds(held).count();
    reader.Press("Down");
    while (kvt8::bench::MonotonicNs() < release_at) {
      const auto left = std::chrono::nanoseconds(release_at - kvt8::bench::MonotonicNs());
      if (const auto frame =
              reader.NextFrame(std::chrono::duration_cast<milliseconds>(left) + milliseconds(1))) {
        if (*frame < release_at) frames.push_back(*frame);
      }
    }
    reader.Release("Down");
    reader.Settle(milliseconds(200));
    // The first frame is the press; the repeats start after the server's delay.
    if (frames.size() < 3) {
      state.SkipWithError("the held key was not repeated");
      return;
    }
    const double repeating_s = static_cast<double>(frames.back() - frames[1]) / 1e9;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["repeat_delay_ms"] = static_cast<double>(frames[1] - frames[0]) / 1e6;
    state.counters["scroll_per_s"] = static_cast<double>(frames.size() - 2) / repeating_s;
  }
}

BENCHMARK(MenuDownUp)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ViewerDownUp)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HeldDownInViewer)
    ->Args({5000, 0})
    ->Args({5000, 20})
    ->Args({5000, 8})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
