// CPU time kvt8 uses while it sits in the main menu for 10 s with nothing typed:
// every wait blocks in poll(), so it should be next to nothing. As it starts here
// (no audio driver chosen) the machine usually has no sound card; the second case
// has one, SDL's disk driver writing to /dev/null (paced like a device), with the
// music switched off by M, where the sound card should cost nothing either.
//
//   build-term/bench/bench_terminal_idle_cpu
#include <benchmark/benchmark.h>

#include <string>

#include "support/reader_on_pty.h"

namespace {

using kvt8::bench::ThreadCpuNanoseconds;
using std::chrono::milliseconds;

void Measure(benchmark::State& state, const kvt8::bench::Environment& environment, bool music_off) {
  const auto idle = milliseconds(state.range(0));
  for (auto _ : state) {
    kvt8::testing::PtyProcess reader(kvt8::bench::ReaderProgram(environment),
                                     [](std::string_view) {});
    kvt8::bench::WaitForFirstFrame(reader, milliseconds(200));
    if (music_off) {
      reader.Send("m");  // draws nothing: give it time to go through
      kvt8::bench::KeepReading(reader, milliseconds(500));
    }
    const double before = ThreadCpuNanoseconds(reader.Pid()).all_threads_ns;
    const std::size_t bytes_before = reader.BytesRead();
    kvt8::bench::KeepReading(reader, idle);  // while the reader idles
    const double after = ThreadCpuNanoseconds(reader.Pid()).all_threads_ns;
    state.counters["startup_cpu_ms"] = before / 1e6;
    state.counters["idle_cpu_ms"] = (after - before) / 1e6;
    state.counters["idle_output_bytes"] = static_cast<double>(reader.BytesRead() - bytes_before);
  }
}
void IdleInMenu(benchmark::State& state) { Measure(state, {}, false); }
void IdleInMenuMusicOffDiskAudio(benchmark::State& state) {
  Measure(state, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}}, true);
}
BENCHMARK(IdleInMenu)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleInMenuMusicOffDiskAudio)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
