// CPU time kvt8 uses while an article sits open in the viewer for 10 s with nothing
// typed: the viewer blocks waiting for a key byte, so it should be next to nothing.
//
//   build-vbench/bench/bench_terminal_viewer_idle_cpu
#include <benchmark/benchmark.h>

#include <string>

#include "support/reader_on_pty.h"

namespace {

using kvt8::bench::ProcessCpuMilliseconds;
using kvt8::bench::ThreadCpuNanoseconds;
using kvt8::bench::ThreadCpuTime;
using std::chrono::milliseconds;

void IdleInViewer(benchmark::State& state) {
  const auto idle = milliseconds(state.range(0));
  for (auto _ : state) {
    std::string output;
    kvt8::testing::PtyProcess reader(kvt8::bench::ReaderProgram(),
                                     [&](std::string_view bytes) { output.append(bytes); });
    kvt8::bench::WaitForFirstFrame(reader, milliseconds(200));
    // The synthesized release of Enter comes 90 ms after it; let it pass.
    const bool opened = kvt8::bench::OpenFirstTechnicalArticle(reader, output, milliseconds(500));
    if (!opened) {
      state.SkipWithError("the viewer's header never showed");
      return;
    }
    const ThreadCpuTime before = ThreadCpuNanoseconds(reader.Pid());
    const double stat_before = ProcessCpuMilliseconds(reader.Pid());
    const std::size_t bytes_before = reader.BytesRead();
    kvt8::bench::KeepReading(reader, idle);  // while the viewer idles
    const ThreadCpuTime after = ThreadCpuNanoseconds(reader.Pid());
    const double stat_after = ProcessCpuMilliseconds(reader.Pid());
    state.counters["cpu_before_idle_ms"] = before.all_threads_ns / 1e6;
    state.counters["idle_cpu_ms"] = (after.all_threads_ns - before.all_threads_ns) / 1e6;
    state.counters["idle_cpu_main_thread_ms"] =
        (after.main_thread_ns - before.main_thread_ns) / 1e6;
    state.counters["idle_cpu_other_threads_ms"] = (after.all_threads_ns - after.main_thread_ns -
                                                   before.all_threads_ns + before.main_thread_ns) /
                                                  1e6;
    state.counters["idle_cpu_stat_ms"] = stat_after - stat_before;
    state.counters["idle_output_bytes"] = static_cast<double>(reader.BytesRead() - bytes_before);
  }
}
BENCHMARK(IdleInViewer)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
