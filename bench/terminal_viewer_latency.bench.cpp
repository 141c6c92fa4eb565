// kvt8 on a pty with an article open in the viewer: how long after a grey Down key
// is written the scrolled window and counter have arrived on the terminal. The
// viewer draws only at the next 70 Hz frame boundary, so the latency spreads over
// one frame by design; the boundaries' phase is inferred from the presses (each
// press's boundary lies between its write and the end of its output) to give the
// time from the boundary to the last byte as well.
//
//   build-vbench/bench/bench_terminal_viewer_latency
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
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto index = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
  return v[index];
}

// Sets the counter <name>_<suffix> to the percentile p of `values` for every
// (suffix, p) of `points`.
void SetPercentiles(benchmark::State& state, const std::string& name, const std::vector<double>& values,
                    std::initializer_list<std::pair<const char*, double>> points) {
  for (const auto& [suffix, p] : points) state.counters[name + "_" + suffix] = Percentile(values, p);
}

double PositiveModulo(double x, double m) {
  const double r = std::fmod(x, m);
  return r < 0 ? r + m : r;
}

void DownKeyLatencyInViewer(benchmark::State& state) {
  const auto presses = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::string output;
    PtyProcess reader(kvt8::bench::ReaderProgram(), [&](std::string_view bytes) { output.append(bytes); });
    kvt8::bench::WaitForFirstFrame(reader, milliseconds(200));
    const bool opened = kvt8::bench::OpenFirstTechnicalArticle(reader, output, milliseconds(300));
    if (!opened) {
      state.SkipWithError("the viewer's header never showed");
      return;
    }

    std::mt19937 random(12345);
    std::uniform_real_distribution<double> jitter(0.0, kFrameNs);  // spreads the phase
    std::vector<double> write_ns, arrive_ns, latency_ms, bytes;
    std::size_t silent = 0;
    for (std::size_t i = 0; i < presses; ++i) {
      const std::size_t before = reader.BytesRead();
      const auto written = Clock::now();
      reader.Send("\x1b[B");
      const bool got = reader.WaitFor([&] { return reader.BytesRead() > before; }, milliseconds(1000));
      if (got) {
        reader.WaitQuiet(kQuiet, milliseconds(1000));
        write_ns.push_back(Ns(written));
        arrive_ns.push_back(Ns(reader.LastOutputAt()));
        latency_ms.push_back((arrive_ns.back() - write_ns.back()) / 1e6);
        bytes.push_back(static_cast<double>(reader.BytesRead() - before));
      } else {
        ++silent;
      }
      const auto next = written + milliseconds(50) +
                        std::chrono::nanoseconds(static_cast<long long>(jitter(random)));
      while (Clock::now() < next) {
        reader.Pump(std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(next - Clock::now())));
      }
    }

    // The frame grid's phase: a boundary lies in [write, arrival] of every press.
    // Take the phases (1 us steps) inside the most such intervals.
    const std::size_t n = write_ns.size();
    const auto steps = static_cast<int>(kFrameNs / 1000.0);
    std::vector<int> hits(static_cast<std::size_t>(steps), 0);
    for (std::size_t i = 0; i < n; ++i) {
      for (int s = 0; s < steps; ++s) {
        const double phase = s * 1000.0;
        if (PositiveModulo(phase - write_ns[i], kFrameNs) <= arrive_ns[i] - write_ns[i]) ++hits[static_cast<std::size_t>(s)];
      }
    }
    const int best = *std::max_element(hits.begin(), hits.end());
    // The run of best phases (circular): its last step is the latest boundary the
    // data allows, i.e. the shortest time after the boundary.
    int first_best = -1, last_best = -1, width = 0;
    for (int s = 0; s < steps; ++s) {
      if (hits[static_cast<std::size_t>(s)] != best) continue;
      ++width;
      const int prev = (s + steps - 1) % steps;
      const int next = (s + 1) % steps;
      if (hits[static_cast<std::size_t>(prev)] != best) first_best = s;
      if (hits[static_cast<std::size_t>(next)] != best) last_best = s;
    }
    std::vector<double> after_boundary_min_ms, after_boundary_max_ms, wait_ms;
    for (std::size_t i = 0; i < n; ++i) {
      const double latest = PositiveModulo(arrive_ns[i] - last_best * 1000.0, kFrameNs);
      const double earliest = PositiveModulo(arrive_ns[i] - first_best * 1000.0, kFrameNs);
      after_boundary_min_ms.push_back(latest / 1e6);
      after_boundary_max_ms.push_back(earliest / 1e6);
      wait_ms.push_back(latency_ms[i] - latest / 1e6);
    }

    state.counters["presses"] = static_cast<double>(n);
    state.counters["presses_without_output"] = static_cast<double>(silent);
    SetPercentiles(state, "latency", latency_ms,
                   {{"min_ms", 0.0}, {"median_ms", 0.5}, {"p90_ms", 0.9}, {"max_ms", 1.0}});
    SetPercentiles(state, "bytes_per_press", bytes, {{"median", 0.5}});
    state.counters["phase_fit_presses"] = static_cast<double>(best);
    state.counters["phase_window_us"] = static_cast<double>(width);
    // After the boundary, taking the latest boundary the data allows (lower bound)
    // and the earliest (upper bound).
    SetPercentiles(state, "after_boundary_lo", after_boundary_min_ms,
                   {{"min_ms", 0.0}, {"median_ms", 0.5}, {"max_ms", 1.0}});
    SetPercentiles(state, "after_boundary_hi", after_boundary_max_ms, {{"median_ms", 0.5}, {"max_ms", 1.0}});
    SetPercentiles(state, "wait", wait_ms, {{"min_ms", 0.0}, {"max_ms", 1.0}});
  }
}
BENCHMARK(DownKeyLatencyInViewer)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
