// When the program sees the timer ticks that the song's audio stream drives, on
// the wall clock, against the ideal 70 Hz grid (tick k at k x 17,045 / 1,193,180 s
// after a fitted start). A thread waits for each tick change as the exit pause
// does and notes when it saw it.
//
//   BM_TickSpread/simulated_bursts  a device at its exact rate, 1,024-frame
//   BM_TickSpread/simulated_heard   callbacks; each tick shown at its callback
//                                   (bursts) or when its frame is heard
//   BM_TickSpread/sdl_disk          SDL's disk driver to /dev/null, the real card
//   BM_ExitPauseSdlDisk             50 exit pauses of the real program on SDL's
//                                   disk driver, in periods of the song's timer
//
// Counters: percentiles of |seen - ideal| in ms; for the disk driver also against
// a grid at the pace the driver really keeps (it paces itself with whole-ms sleeps
// after each callback, so its clock is not exact), and that pace; for the pauses
// how many of the 50 lie within 64 to 65 periods of the timer (nominal, and at the
// pace the driver keeps), the shortest and
// the longest, and the driver's pace measured just before (the 50 pauses go to
// standard error). Each takes real time: about 10 s per spread, 80 s for the
// pauses. The figures move with the machine's load: run it on a quiet machine.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/sound/sdl_sound_card.h"
#include "music/background_music.h"
#include "music/stream_tick_driver.h"
#include "platform/pc.h"

namespace {

using Clock = std::chrono::steady_clock;
using kvt8::platform::Nanoseconds;

constexpr double kInputHz = 1193180.0;
constexpr std::uint16_t kDivisor = 17045;
constexpr double kPeriodS = kDivisor / kInputHz;
constexpr std::uint32_t kRateHz = 48000;
constexpr std::size_t kBufferFrames = 1024;

// A host on the real clock whose wait sleeps until its deadline or a Wake, and that
// can deliver one scripted burst of scan codes at a set time.
class RealTimeHost final : public kvt8::platform::Host {
 public:
  Nanoseconds Now() override { return Clock::now().time_since_epoch(); }
  void Present(const kvt8::screen::TextScreen&) override {}
  bool WaitForInput(kvt8::platform::ScanCodeSink& sink, std::optional<Nanoseconds> deadline) override {
    std::unique_lock lock(mutex_);
    auto until = deadline;
    if (!keys_.empty()) until = until ? std::min(*until, keys_at_) : keys_at_;
    const auto woken = [&] { return woken_; };
    if (until) {
      cv_.wait_until(lock, Clock::time_point(std::chrono::duration_cast<Clock::duration>(*until)), woken);
    } else {
      cv_.wait(lock, woken);
    }
    woken_ = false;
    if (!keys_.empty() && Now() >= keys_at_) {
      keys_delivered_at_ = Now();
      const std::vector<std::uint8_t> keys = std::move(keys_);
      keys_.clear();
      lock.unlock();
      for (std::uint8_t byte : keys) sink.DeliverScanCode(byte);
      return true;
    }
    return false;
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_one();
  }
  void VideoModeSet() override { last_mode_set_at_ = Now(); }
  void WriteStandardOutput(std::span<const std::uint8_t>) override {}

  void ScriptKeys(std::vector<std::uint8_t> keys, Nanoseconds at) {
    std::lock_guard lock(mutex_);
    keys_ = std::move(keys);
    keys_at_ = at;
  }
  Nanoseconds KeysDeliveredAt() const { return keys_delivered_at_; }
  Nanoseconds LastModeSetAt() const { return last_mode_set_at_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  std::vector<std::uint8_t> keys_;
  Nanoseconds keys_at_{0};
  Nanoseconds keys_delivered_at_{0};
  Nanoseconds last_mode_set_at_{0};
};

// Waits for tick changes for `seconds` and returns, for each tick in order, when
// it was seen (ticks that arrive together share the moment).
std::vector<double> SeeTicks(kvt8::platform::Pc& pc, double seconds) {
  std::vector<double> seen;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::uint32_t last = pc.TickCount();
  while (Clock::now() < end) {
    pc.WaitForTickChange(last);
    const std::uint32_t now = pc.TickCount();
    const double at = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    for (std::uint32_t t = last; t != now; ++t) seen.push_back(at);
    last = now;
  }
  return seen;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[i];
}

// |seen - grid| in ms for a grid of `period` s whose start is the median offset.
std::vector<double> Deviations(const std::vector<double>& seen, double period) {
  std::vector<double> offsets;
  for (std::size_t k = 0; k < seen.size(); ++k) offsets.push_back(seen[k] - static_cast<double>(k) * period);
  const double start = Percentile(offsets, 0.5);
  std::vector<double> deviations;
  for (double o : offsets) deviations.push_back(std::abs(o - start) * 1000.0);
  return deviations;
}

// The period the ticks really keep: the least-squares slope of seen against k.
double FittedPeriod(const std::vector<double>& seen) {
  const double n = static_cast<double>(seen.size());
  double sk = 0, st = 0, skk = 0, skt = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    const double x = static_cast<double>(k);
    sk += x;
    st += seen[k];
    skk += x * x;
    skt += x * seen[k];
  }
  return (n * skt - sk * st) / (n * skk - sk * sk);
}

void Report(benchmark::State& state, const std::vector<double>& seen, const char* prefix, double period) {
  const std::vector<double> d = Deviations(seen, period);
  state.counters[std::string(prefix) + "p50_ms"] = Percentile(d, 0.50);
  state.counters[std::string(prefix) + "p99_ms"] = Percentile(d, 0.99);
  state.counters[std::string(prefix) + "max_ms"] = Percentile(d, 1.0);
}

struct SilentSource final : kvt8::music::FrameSource {
  void Render(std::int16_t* stereo, std::size_t frames) override { std::fill_n(stereo, 2 * frames, 0); }
};

// A device that asks for a buffer every 1,024 frames exactly, on the real clock.
void BM_TickSpreadSimulated(benchmark::State& state) {
  const bool heard = state.range(0) != 0;
  std::vector<double> seen;
  for (auto _ : state) {
    RealTimeHost host;
    kvt8::platform::Pc pc(host);
    SilentSource source;
    kvt8::music::StreamTickDriver driver(pc, source, kRateHz);
    {
      auto cli = pc.DisableInterrupts();
      pc.LoadTimerCount(kDivisor);
      pc.SetExternalTickSource(true);
      driver.SetDriving(true);
    }
    std::atomic<bool> stop{false};
    std::thread device([&] {
      std::vector<std::int16_t> buffer(2 * kBufferFrames);
      const auto buffer_length = std::chrono::nanoseconds(kBufferFrames * 1'000'000'000ull / kRateHz);
      auto next = Clock::now();
      while (!stop.load()) {
        std::this_thread::sleep_until(next);
        if (heard) driver.Fill(buffer.data(), kBufferFrames, host.Now() + buffer_length);
        else driver.Fill(buffer.data(), kBufferFrames);
        next += buffer_length;
      }
    });
    seen = SeeTicks(pc, 10.0);
    stop.store(true);
    device.join();
  }
  Report(state, seen, "", kPeriodS);
  state.counters["ticks"] = static_cast<double>(seen.size());
}
BENCHMARK(BM_TickSpreadSimulated)->ArgName("heard")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void UseDiskAudio() {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
}

// The song on SDL's disk driver: when the program sees its ticks, for `seconds`
// after one second for the device to settle. Empty if the song did not start.
std::vector<double> SeeSdlTicks(double seconds) {
  UseDiskAudio();
  RealTimeHost host;
  kvt8::platform::Pc pc(host);
  kvt8::sound::SdlSoundCard card(pc);
  kvt8::music::BackgroundMusic music(pc, card, kvt8::data::Shipped().song_module);
  music.SaveTickVector();
  music.StartMusic();
  if (pc.TimerDivisor() != kDivisor) return {};
  SeeTicks(pc, 1.0);
  std::vector<double> seen = SeeTicks(pc, seconds);
  music.StopMusic();
  return seen;
}

void BM_TickSpreadSdlDisk(benchmark::State& state) {
  std::vector<double> seen;
  for (auto _ : state) seen = SeeSdlTicks(10.0);
  if (seen.size() < 2) {
    state.SkipWithError("the song did not start on SDL's disk driver");
    return;
  }
  const double period = FittedPeriod(seen);
  Report(state, seen, "", kPeriodS);
  Report(state, seen, "own_pace_", period);
  state.counters["pace"] = kPeriodS / period;
  state.counters["ticks"] = static_cast<double>(seen.size());
}
BENCHMARK(BM_TickSpreadSdlDisk)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ExitPauseSdlDisk(benchmark::State& state) {
  UseDiskAudio();
  // The driver's own pace first, for comparison: a driver slower than its nominal
  // rate stretches every pause by as much.
  const std::vector<double> paced = SeeSdlTicks(5.0);
  if (paced.size() < 2) {
    state.SkipWithError("the song did not start on SDL's disk driver");
    return;
  }
  const double driver_period = FittedPeriod(paced);
  constexpr int kRuns = 50;
  constexpr std::uint8_t kAlt = 0x38, kX = 0x2D;
  std::vector<double> pauses;
  std::mt19937 random(8);
  for (auto _ : state) {
    pauses.clear();
    for (int run = 0; run < kRuns; ++run) {
      RealTimeHost host;
      kvt8::platform::Pc pc(host);
      kvt8::sound::SdlSoundCard card(pc);
      kvt8::frame::Program program(pc, kvt8::data::Shipped(), card);
      // Alt-X at a moment that falls anywhere within a tick period and a callback.
      const auto after = std::chrono::milliseconds(400) + std::chrono::microseconds(random() % 30'000);
      host.ScriptKeys({kAlt, kX, kX | 0x80, kAlt | 0x80}, host.Now() + after);
      try {
        program.Run();
      } catch (const kvt8::platform::ProgramTerminated&) {
      }
      pauses.push_back(std::chrono::duration<double>(host.LastModeSetAt() - host.KeysDeliveredAt()).count() /
                       kPeriodS);
    }
  }
  std::fprintf(stderr, "exit pauses in periods:");
  for (double p : pauses) std::fprintf(stderr, " %.3f", p);
  std::fprintf(stderr, "\n");
  const auto [least, most] = std::minmax_element(pauses.begin(), pauses.end());
  state.counters["runs"] = static_cast<double>(pauses.size());
  const auto within = [](double p) { return p >= 64.0 && p <= 65.0; };
  state.counters["within_64_65"] = static_cast<double>(std::count_if(pauses.begin(), pauses.end(), within));
  // The same pauses counted in the periods the driver really keeps: the timer
  // follows the device, so this is the pause in the ticks the program counted.
  state.counters["within_64_65_driver_periods"] = static_cast<double>(
      std::count_if(pauses.begin(), pauses.end(),
                    [&](double p) { return within(p * kPeriodS / driver_period); }));
  state.counters["shortest_periods"] = *least;
  state.counters["longest_periods"] = *most;
  state.counters["pace_before"] = kPeriodS / driver_period;
}
BENCHMARK(BM_ExitPauseSdlDisk)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
