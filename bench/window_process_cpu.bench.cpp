// CPU time of the whole kvt8-window process (every thread) under Xvfb, while it
// sits in the main menu for 10 s with nothing typed: with the music off (M), where
// the program's thread blocks in SDL's event wait and the sound card has closed its
// device; with no sound card at all; and with the song playing, where
// the audio thread renders the OPL2 chip. Sound goes through SDL's disk driver: the
// real audio path, paced in real time, into a file in /tmp.
//
// ScrollingInTheViewer holds grey Down in the largest article for 5 s, music off: the
// CPU each drawn frame costs the whole process, in a window at scale 1 on a 1024x768
// screen (text-mode pixels whole multiples) and fullscreen on a 1920x1080 one (the
// 4:3 picture 1.957 times wide and 2.596 times tall).
//
//   build/bench/bench_window_process_cpu
#include <benchmark/benchmark.h>

#include "support/reader_on_pty.h"
#include "support/window_on_xvfb.h"

namespace {

using kvt8::bench::ThreadCpuNanoseconds;
using std::chrono::milliseconds;

void Measure(benchmark::State& state, bool music_on, const char* audio_driver = "disk") {
  const auto idle = milliseconds(state.range(0));
  for (auto _ : state) {
    kvt8::bench::WindowOnXvfb reader(audio_driver);
    if (!music_on) reader.TapAndWait("m");  // M draws nothing; this waits the settle
    std::this_thread::sleep_for(milliseconds(500));
    const long frames_before = reader.Frames();
    const kvt8::bench::ThreadCpuTime start = ThreadCpuNanoseconds(reader.Pid());
    std::this_thread::sleep_for(idle);
    const kvt8::bench::ThreadCpuTime end = ThreadCpuNanoseconds(reader.Pid());
    const double before = start.all_threads_ns;
    const double after = end.all_threads_ns;
    reader.Settle(milliseconds(1));
    state.counters["cpu_ms"] = (after - before) / 1e6;
    // The program's own thread (window, events, core); the rest is SDL's audio.
    state.counters["main_thread_cpu_ms"] = (end.main_thread_ns - start.main_thread_ns) / 1e6;
    state.counters["cpu_percent_of_one_core"] =
        100.0 * (after - before) / 1e6 / static_cast<double>(idle.count());
    state.counters["frames"] = static_cast<double>(reader.Frames() - frames_before);
  }
}

void IdleInMenuMusicOff(benchmark::State& state) { Measure(state, false); }
void InMenuWithTheSong(benchmark::State& state) { Measure(state, true); }
// The same on SDL's dummy audio driver (paced like a device, writes nothing).
void IdleInMenuMusicOffDummyAudio(benchmark::State& state) { Measure(state, false, "dummy"); }
// No sound card at all (an audio driver SDL does not have): the window alone.
void IdleInMenuWithoutACard(benchmark::State& state) { Measure(state, false, "none"); }
void Scroll(benchmark::State& state, std::vector<std::string> arguments,
            const std::string& screen) {
  const milliseconds held(5'000);
  for (auto _ : state) {
    kvt8::bench::WindowOnXvfb reader("dummy", std::move(arguments), screen);
    reader.TapAndWait("m");
    if (!reader.OpenLargestArticle()) {
      state.SkipWithError("could not open the article");
      return;
    }
    const long frames_before = reader.Frames();
    const kvt8::bench::ThreadCpuTime start = ThreadCpuNanoseconds(reader.Pid());
    reader.Press("Down");
    std::this_thread::sleep_for(held);
    reader.Release("Down");
    reader.Settle(milliseconds(200));
    const kvt8::bench::ThreadCpuTime end = ThreadCpuNanoseconds(reader.Pid());
    const double frames = static_cast<double>(reader.Frames() - frames_before);
    const double cpu_ms = static_cast<double>(end.all_threads_ns - start.all_threads_ns) / 1e6;
    state.counters["frames"] = frames;
    state.counters["cpu_ms"] = cpu_ms;
    state.counters["cpu_ms_per_frame"] = frames > 0 ? cpu_ms / frames : -1;
    state.counters["main_thread_cpu_ms"] = (end.main_thread_ns - start.main_thread_ns) / 1e6;
  }
}
void ScrollingInTheViewerWindowAtScale1(benchmark::State& state) {
  Scroll(state, {"--scale", "1"}, "1024x768x24");
}
void ScrollingInTheViewerFullscreen1920x1080(benchmark::State& state) {
  Scroll(state, {"--fullscreen"}, "1920x1080x24");
}

BENCHMARK(IdleInMenuMusicOff)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleInMenuMusicOffDummyAudio)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(IdleInMenuWithoutACard)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InMenuWithTheSong)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollingInTheViewerWindowAtScale1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollingInTheViewerFullscreen1920x1080)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
