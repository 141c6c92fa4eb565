// kvt8 on a pty in the main menu: from the moment a key's bytes are written to the
// terminal until the moved highlight bar's bytes have all arrived, for Down and Up
// in turn, spaced out as typed. The reader's own CPU time per key is reported too:
// on a busy machine the tail of the latency is the scheduler's, not the reader's.
//
//   build/bench/bench_terminal_menu_latency
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/reader_on_pty.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using kvt8::testing::PtyProcess;

// The bar's move is one burst; nothing more comes until the next key.
constexpr milliseconds kQuiet{15};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto index = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
  return v[index];
}

void KeyToScreenInMenu(benchmark::State& state) {
  const auto presses = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    PtyProcess reader(kvt8::bench::ReaderProgram(), [](std::string_view) {});
    kvt8::bench::WaitForFirstFrame(reader, milliseconds(200));
    std::mt19937 random(8);
    std::uniform_int_distribution<int> pause_us(20'000, 40'000);
    std::vector<double> first_ms, last_ms, bytes;
    std::size_t silent = 0;
    const auto cpu_before = kvt8::bench::ThreadCpuNanoseconds(reader.Pid());
    for (std::size_t i = 0; i < presses; ++i) {
      const std::size_t before = reader.BytesRead();
      Clock::time_point first_at{};
      const auto written = Clock::now();
      reader.Send(i % 2 == 0 ? "\x1b[B" : "\x1b[A");
      const bool got =
          reader.WaitFor([&] { return reader.BytesRead() > before; }, milliseconds(1000));
      if (!got) {
        ++silent;
        continue;
      }
      first_at = reader.LastOutputAt();
      reader.WaitQuiet(kQuiet, milliseconds(1000));
      first_ms.push_back(std::chrono::duration<double, std::milli>(first_at - written).count());
      last_ms.push_back(
          std::chrono::duration<double, std::milli>(reader.LastOutputAt() - written).count());
      bytes.push_back(static_cast<double>(reader.BytesRead() - before));
      const auto next = Clock::now() + std::chrono::microseconds(pause_us(random));
      while (Clock::now() < next) reader.Pump(milliseconds(1));
    }
    const auto cpu_after = kvt8::bench::ThreadCpuNanoseconds(reader.Pid());
    state.counters["reader_cpu_per_press_us"] =
        (cpu_after.main_thread_ns - cpu_before.main_thread_ns) / 1e3 / static_cast<double>(presses);
    state.counters["presses"] = static_cast<double>(last_ms.size());
    state.counters["presses_without_output"] = static_cast<double>(silent);
    state.counters["first_byte_p50_ms"] = Percentile(first_ms, 0.5);
    state.counters["first_byte_p99_ms"] = Percentile(first_ms, 0.99);
    state.counters["last_byte_p50_ms"] = Percentile(last_ms, 0.5);
    state.counters["last_byte_p90_ms"] = Percentile(last_ms, 0.9);
    state.counters["last_byte_p99_ms"] = Percentile(last_ms, 0.99);
    state.counters["last_byte_max_ms"] = Percentile(last_ms, 1.0);
    state.counters["bytes_per_press_median"] = Percentile(bytes, 0.5);
  }
}
BENCHMARK(KeyToScreenInMenu)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
