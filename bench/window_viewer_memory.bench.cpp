// Resident memory of kvt8-window under Xvfb with the largest article open
// (quorvel.014, about 100 KB), after opening it and after End has drawn its last
// page; VmRSS and the peak VmHWM of the whole process. Sound through SDL's disk
// driver, so the audio path is in memory too.
//
//   build/bench/bench_window_viewer_memory
#include <benchmark/benchmark.h>

#include "support/window_on_xvfb.h"

namespace {

void LargestArticleOpen(benchmark::State& state) {
  for (auto _ : state) {
    kvt8::bench::WindowOnXvfb reader("disk");
    state.counters["menu_rss_kb"] =
        static_cast<double>(kvt8::bench::ResidentKb(reader.Pid()).first);
    if (!reader.OpenLargestArticle()) {
      state.SkipWithError("could not open the article");
      return;
    }
    state.counters["viewer_rss_kb"] =
        static_cast<double>(kvt8::bench::ResidentKb(reader.Pid()).first);
    reader.TapAndWait("End");
    const auto [rss, hwm] = kvt8::bench::ResidentKb(reader.Pid());
    state.counters["viewer_end_rss_kb"] = static_cast<double>(rss);
    state.counters["peak_rss_kb"] = static_cast<double>(hwm);
  }
}
BENCHMARK(LargestArticleOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
