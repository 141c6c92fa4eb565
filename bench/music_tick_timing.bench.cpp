// Where the audio stream puts the timer ticks: ten minutes of 48 kHz audio in
// 1,024-frame callbacks with the song's divisor 17,045, each tick's frame compared
// with its ideal position (tick k at k x 17,045 / 1,193,180 s). Counters: the
// largest and smallest lateness in frames (a tick is heard on the first frame at
// or after its moment, so 0 <= lateness < 1), and the drift between the first and
// the last minute.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "music/stream_tick_driver.h"
#include "support/headless_host.h"

namespace {

constexpr double kInputHz = 1193180.0;
constexpr std::uint16_t kDivisor = 17045;
constexpr std::uint32_t kRateHz = 48000;
constexpr std::size_t kBufferFrames = 1024;

struct SilentSource final : kvt8::music::FrameSource {
  void Render(std::int16_t*, std::size_t frames) override { frames_ += frames; }
  std::uint64_t frames_ = 0;
};

struct TickLog final : kvt8::platform::TickHandler {
  void OnTimerTick() override { positions.push_back(source->frames_); }
  SilentSource* source = nullptr;
  std::vector<std::uint64_t> positions;
};

void BM_TickTiming(benchmark::State& state) {
  double worst_late = 0, least_late = 1, drift = 0;
  std::size_t ticks = 0;
  for (auto _ : state) {
    kvt8::testing::HeadlessHost host;
    kvt8::platform::Pc pc(host);
    SilentSource source;
    TickLog log;
    log.source = &source;
    log.positions.reserve(600 * 71);
    kvt8::music::StreamTickDriver driver(pc, source, kRateHz);
    {
      auto cli = pc.DisableInterrupts();
      pc.LoadTimerCount(kDivisor);
      pc.SetTickVector(&log);
      pc.SetExternalTickSource(true);
      driver.SetDriving(true);
    }
    std::vector<std::int16_t> buffer(2 * kBufferFrames);
    for (std::uint64_t done = 0; done < 600ull * kRateHz; done += kBufferFrames) {
      driver.Fill(buffer.data(), kBufferFrames);
    }
    worst_late = 0;
    least_late = 1;
    double first_minute = 0, last_minute = 0;
    std::size_t first_n = 0, last_n = 0;
    for (std::size_t k = 0; k < log.positions.size(); ++k) {
      const double ideal = static_cast<double>(k + 1) * kDivisor / kInputHz * kRateHz;
      const double late = static_cast<double>(log.positions[k]) - ideal;
      worst_late = std::max(worst_late, late);
      least_late = std::min(least_late, late);
      if (k < 60 * 70) {
        first_minute += late;
        ++first_n;
      } else if (k >= log.positions.size() - 60 * 70) {
        last_minute += late;
        ++last_n;
      }
    }
    drift = last_minute / static_cast<double>(last_n) - first_minute / static_cast<double>(first_n);
    ticks = log.positions.size();
  }
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["latest_frames"] = worst_late;
  state.counters["earliest_frames"] = least_late;
  state.counters["drift_frames"] = drift;
}

BENCHMARK(BM_TickTiming)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
