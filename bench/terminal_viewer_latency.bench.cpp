// kvt8 on a pty with an article open in the viewer: how long after a grey Down key
// is written the scrolled window and counter have arrived on the terminal. The
// presses come 50 to 64 ms apart, so each finds the last redraw more than a frame
// old and is drawn without waiting for one. A hundred presses of Down, then a
// hundred of grey Up take the article back, and so on, so that every press scrolls;
// the Up presses are reported apart.
//
//   build/bench/bench_terminal_viewer_latency
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/reader_on_pty.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using kvt8::testing::PtyProcess;

constexpr double kFrameNs = 1e9 / 70.0;
// A redraw is one burst; nothing more comes for a whole frame and more after it.
constexpr milliseconds kQuiet{25};

double Ns(Clock::time_point t) {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto index = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
  return v[index];
}

// Sets the counter <name>_<suffix> to the percentile p of `values` for every
// (suffix, p) of `points`.
void SetPercentiles(benchmark::State& state, const std::string& name,
                    const std::vector<double>& values,
                    std::initializer_list<std::pair<const char*, double>> points) {
  for (const auto& [suffix, p] : points)
    state.counters[name + "_" + suffix] = Percentile(values, p);
}

void DownKeyLatencyInViewer(benchmark::State& state) {
  const auto presses = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::string output;
    PtyProcess reader(kvt8::bench::ReaderProgram(),
                      [&](std::string_view bytes) { output.append(bytes); });
    kvt8::bench::WaitForFirstFrame(reader, milliseconds(200));
    const bool opened = kvt8::bench::OpenFirstTechnicalArticle(reader, output, milliseconds(300));
    if (!opened) {
      state.SkipWithError("the viewer's header never showed");
      return;
    }

    std::mt19937 random(12345);
    std::uniform_real_distribution<double> jitter(0.0,
                                                  kFrameNs);  // spreads the presses over a frame
    std::vector<double> latency_ms, up_latency_ms, bytes;
    std::size_t silent = 0;
    for (std::size_t i = 0; i < presses; ++i) {
      const std::size_t before = reader.BytesRead();
      const auto written = Clock::now();
      const bool down = (i / 100) % 2 == 0;
      reader.Send(down ? "\x1b[B" : "\x1b[A");
      const bool got =
          reader.WaitFor([&] { return reader.BytesRead() > before; }, milliseconds(1000));
      if (got) {
        reader.WaitQuiet(kQuiet, milliseconds(1000));
        const double latency = (Ns(reader.LastOutputAt()) - Ns(written)) / 1e6;
        (down ? latency_ms : up_latency_ms).push_back(latency);
        if (down) bytes.push_back(static_cast<double>(reader.BytesRead() - before));
      } else {
        ++silent;
      }
      const auto next = written + milliseconds(50) +
                        std::chrono::nanoseconds(static_cast<long long>(jitter(random)));
      while (Clock::now() < next) {
        reader.Pump(std::max(milliseconds(0),
                             std::chrono::duration_cast<milliseconds>(next - Clock::now())));
      }
    }

    state.counters["down_presses"] = static_cast<double>(latency_ms.size());
    state.counters["up_presses"] = static_cast<double>(up_latency_ms.size());
    state.counters["presses_without_output"] = static_cast<double>(silent);
    SetPercentiles(
        state, "latency", latency_ms,
        {{"min_ms", 0.0}, {"median_ms", 0.5}, {"p90_ms", 0.9}, {"p99_ms", 0.99}, {"max_ms", 1.0}});
    SetPercentiles(state, "up_latency", up_latency_ms, {{"median_ms", 0.5}, {"p99_ms", 0.99}});
    SetPercentiles(state, "bytes_per_press", bytes, {{"median", 0.5}});
  }
}
BENCHMARK(DownKeyLatencyInViewer)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
