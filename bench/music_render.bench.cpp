// Render cost of the built-in song on each of AdPlug's OPL emulators at 48 kHz:
// the counter audio_s_per_cpu_s is seconds of song rendered per CPU second.
#include <benchmark/benchmark.h>

#include <ctime>

#include "data/shipped_data.h"
#include "music/offline_render.h"

namespace {

using kvt8::music::OplEmulator;

// Counts CPU time of all the process's threads, and time spent asleep adds nothing; only the
// difference between two readings is used.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_RenderSong(benchmark::State& state, OplEmulator emulator) {
  kvt8::music::OfflineRenderOptions options;
  options.emulator = emulator;
  options.seconds = 20.0;
  double audio_s = 0;
  double cpu_s = 0;
  // Both sums grow over the iterations, so their ratio doesn't depend on how many the library
  // chooses to run.
  for (auto _ : state) {
    const double start = CpuSeconds();
    auto samples = kvt8::music::RenderSongOffline(kvt8::data::Shipped().song_module, options);
    cpu_s += CpuSeconds() - start;
    // Keeps the compiler from discarding the render as unused; it comes after the second clock
    // reading, so it isn't timed.
    benchmark::DoNotOptimize(samples.data());
    audio_s += options.seconds;
  }
  state.counters["audio_s_per_cpu_s"] = audio_s / cpu_s;
  // The inverse ratio as a percentage: 0.5 CPU seconds for one 20 s render gives 2.5 here and 40
  // in the counter above.
  state.counters["core_percent_at_48k"] = 100.0 * cpu_s / audio_s;
}

BENCHMARK_CAPTURE(BM_RenderSong, Nuked, OplEmulator::kNuked)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSong, Woody, OplEmulator::kWoody)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSong, MAME, OplEmulator::kMame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSong, Satoh, OplEmulator::kSatoh)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderSong, Ken, OplEmulator::kKen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
