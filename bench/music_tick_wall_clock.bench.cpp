// When the program sees the timer ticks that the song's audio stream drives, on
// the wall clock, against the ideal 70 Hz grid (tick k at k x 17,045 / 1,193,180 s
// after a fitted start). A thread waits for each tick change as the exit pause
// does and notes when it saw it.
//
//   BM_TickSpreadSimulated/heard:0  a device at its exact rate, 1,024-frame
//   BM_TickSpreadSimulated/heard:1  callbacks; each tick shown at its callback
//                                   (bursts) or when its frame is heard
//   BM_TickSpreadSimulated/heard:2  the same with callbacks late by a varying
//                                   amount, heard as the card's playout clock says
//   BM_TickSpreadSdlDisk            SDL's disk driver to /dev/null, the real card
//   BM_ExitPauseSimulated           50 exit pauses of the real program, the song
//                                   on a simulated device at its exact rate whose
//                                   callbacks start late by a varying amount
//   BM_ExitPauseSdlDisk             50 exit pauses of the real program on SDL's
//                                   disk driver
//   BM_TickSpreadSoundServer        the real card on a sound server of its own
//   BM_ExitPauseSoundServer         with a null sink: PulseAudio (pipewire:0) or
//                                   PipeWire through its PulseAudio server
//                                   (pipewire:1); the spread, and 50 exit pauses
//                                   with Alt-X eight seconds after the start
//
// Counters: percentiles of |seen - ideal| in ms; for the disk driver also against
// a grid at the pace the driver really keeps (it paces itself with whole-ms sleeps
// after each callback, so its clock is not exact), and that pace. For the pauses,
// in periods of the song's timer (and, on the disk driver, also in the periods
// its pace before gives): how many of the 50 lie within 64 to 65 periods, the
// shortest and the longest, measured from the key's delivery to the mode set and,
// as from_logo_*, from the logo being shown (the program has just noted the tick
// count it counts from) to the mode set; and the worst of each part of the way
// (key to logo, the last wait waking after its deadline, the wait's end to the
// mode set), the pace at which each pause's ticks were shown and the pauses in
// periods of that pace. Each run's parts go to standard error. Each takes real
// time: about 10 s per spread, 70 s for each set of pauses (450 s on a sound
// server). The figures move with the machine's load: run it on a quiet machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/sound/system_audio_output.h"
#include "music/audio_output.h"
#include "music/background_music.h"
#include "music/playout_clock.h"
#include "music/stream_tick_driver.h"
#include "music/streamed_sound_card.h"
#include "platform/pc.h"
#include "platform/pc_keys.h"
#include "support/private_sound_server.h"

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
  // The first screen shown after the keys is the logo of the exit pause: the
  // program shows it when it first waits for a tick, just after noting the count.
  void Present(const kvt8::screen::TextScreen&) override {
    if (keys_delivered_at_ != Nanoseconds{0} && logo_at_ == Nanoseconds{0}) logo_at_ = Now();
  }
  bool WaitForInput(kvt8::platform::ScanCodeSink& sink,
                    std::optional<Nanoseconds> deadline) override {
    const bool woke = WaitForInputOrKeys(sink, deadline);
    if (keys_delivered_at_ != Nanoseconds{0}) {
      if (deadline && (deadlines_.empty() || deadlines_.back() != *deadline))
        deadlines_.push_back(*deadline);
      last_deadline_ = deadline;
      last_return_at_ = Now();
    }
    return woke;
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_one();
  }
  void VideoModeSet(kvt8::platform::DisplayHandover) override { last_mode_set_at_ = Now(); }
  void WriteStandardOutput(std::span<const std::uint8_t>) override {}

  void ScriptKeys(std::vector<std::uint8_t> keys, Nanoseconds at) {
    std::lock_guard lock(mutex_);
    keys_ = std::move(keys);
    keys_at_ = at;
  }
  Nanoseconds KeysDeliveredAt() const { return keys_delivered_at_; }
  Nanoseconds LogoAt() const { return logo_at_; }
  Nanoseconds LastModeSetAt() const { return last_mode_set_at_; }
  // The program's last wait after the keys: the deadline it slept towards (the
  // moment its last tick of the pause was due to be seen) and when it came back.
  std::optional<Nanoseconds> LastDeadline() const { return last_deadline_; }
  Nanoseconds LastReturnAt() const { return last_return_at_; }
  // Every deadline the program slept towards after the keys, each once, in order:
  // in the exit pause, when each tick was due to be seen.
  const std::vector<Nanoseconds>& Deadlines() const { return deadlines_; }

 private:
  bool WaitForInputOrKeys(kvt8::platform::ScanCodeSink& sink, std::optional<Nanoseconds> deadline) {
    std::unique_lock lock(mutex_);
    auto until = deadline;
    if (!keys_.empty()) until = until ? std::min(*until, keys_at_) : keys_at_;
    const auto woken = [&] { return woken_; };
    if (until) {
      cv_.wait_until(lock, Clock::time_point(std::chrono::duration_cast<Clock::duration>(*until)),
                     woken);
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

  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  std::vector<std::uint8_t> keys_;
  Nanoseconds keys_at_{0};
  Nanoseconds keys_delivered_at_{0};
  Nanoseconds logo_at_{0};
  Nanoseconds last_mode_set_at_{0};
  std::optional<Nanoseconds> last_deadline_;
  Nanoseconds last_return_at_{0};
  std::vector<Nanoseconds> deadlines_;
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
  for (std::size_t k = 0; k < seen.size(); ++k)
    offsets.push_back(seen[k] - static_cast<double>(k) * period);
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

void Report(benchmark::State& state, const std::vector<double>& seen, const char* prefix,
            double period) {
  const std::vector<double> d = Deviations(seen, period);
  state.counters[std::string(prefix) + "p50_ms"] = Percentile(d, 0.50);
  state.counters[std::string(prefix) + "p99_ms"] = Percentile(d, 0.99);
  state.counters[std::string(prefix) + "max_ms"] = Percentile(d, 1.0);
}

struct SilentSource final : kvt8::music::FrameSource {
  void Render(std::int16_t* stereo, std::size_t frames) override {
    std::fill_n(stereo, 2 * frames, 0);
  }
};

// How late SDL's audio thread starts a callback after the device asked for it: it
// is woken when the device has room for a buffer, and the scheduler gets to it a
// little later, mostly within half a millisecond and now and then a millisecond or
// two later when other threads hold the CPU. Modelled as 0 to 0.5 ms at random,
// and for one callback in eight 0.5 to 2 ms more. Lateness never adds up: the
// device's own clock says when it asks next.
Nanoseconds CallbackLateness(std::mt19937& random) {
  std::uniform_int_distribution<std::int64_t> usual_us(0, 500), extra_us(500, 2000);
  std::int64_t late_us = usual_us(random);
  if (random() % 8 == 0) late_us += extra_us(random);
  return std::chrono::microseconds(late_us);
}

const auto kBufferLength =
    Nanoseconds(static_cast<std::int64_t>(kBufferFrames * 1'000'000'000ull / kRateHz));

// A device that asks for a buffer every 1,024 frames exactly, on the real clock:
// heard 0, each tick shown at its callback; heard 1, when its frame is heard, one
// buffer after its callback; heard 2, the callbacks late by CallbackLateness and
// the frames heard when the card's playout clock says.
void BM_TickSpreadSimulated(benchmark::State& state) {
  const std::int64_t heard = state.range(0);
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
      kvt8::music::PlayoutClock playout(kRateHz, kBufferLength);
      std::mt19937 random(9);
      auto next = Clock::now();
      while (!stop.load()) {
        if (heard == 2) {
          std::this_thread::sleep_until(next + CallbackLateness(random));
          driver.Fill(buffer.data(), kBufferFrames, playout.Buffer(host.Now(), kBufferFrames));
        } else {
          std::this_thread::sleep_until(next);
          if (heard == 1)
            driver.Fill(buffer.data(), kBufferFrames, host.Now() + kBufferLength);
          else
            driver.Fill(buffer.data(), kBufferFrames);
        }
        next += kBufferLength;
      }
    });
    seen = SeeTicks(pc, 10.0);
    stop.store(true);
    device.join();
  }
  Report(state, seen, "", kPeriodS);
  state.counters["ticks"] = static_cast<double>(seen.size());
}
BENCHMARK(BM_TickSpreadSimulated)
    ->ArgName("heard")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void UseDiskAudio() {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
}

// The song on SDL's audio output, as the environment chooses it: when the program
// sees its ticks, for `seconds` after `settle` seconds for the device to settle.
// Empty if the song did not start.
std::vector<double> SeeSdlTicks(double seconds, double settle = 1.0) {
  RealTimeHost host;
  kvt8::platform::Pc pc(host);
  kvt8::sound::SystemAudioOutput output;
  kvt8::music::StreamedSoundCard card(pc, output);
  kvt8::music::BackgroundMusic music(pc, card, kvt8::data::Shipped().song_module);
  music.SaveTickVector();
  music.StartMusic();
  if (pc.TimerDivisor() != kDivisor) return {};
  SeeTicks(pc, settle);
  std::vector<double> seen = SeeTicks(pc, seconds);
  music.StopMusic();
  return seen;
}

// The ticks' spread against the 70 Hz grid and against their own fitted pace, or
// `no_song` when fewer than two ticks were seen.
void ReportSpread(benchmark::State& state, const std::vector<double>& seen, const char* no_song) {
  if (seen.size() < 2) {
    state.SkipWithError(no_song);
    return;
  }
  const double period = FittedPeriod(seen);
  Report(state, seen, "", kPeriodS);
  Report(state, seen, "own_pace_", period);
  state.counters["pace"] = kPeriodS / period;
  state.counters["ticks"] = static_cast<double>(seen.size());
}

void BM_TickSpreadSdlDisk(benchmark::State& state) {
  UseDiskAudio();
  std::vector<double> seen;
  for (auto _ : state) seen = SeeSdlTicks(10.0);
  ReportSpread(state, seen, "the song did not start on SDL's disk driver");
}
BENCHMARK(BM_TickSpreadSdlDisk)->Unit(benchmark::kSecond)->Iterations(1);

// The reader's sound card on a simulated device: the card's stream drives the
// timer while a subsong plays, each callback's frames heard when the playout
// clock says (one buffer after the callback, the callbacks' jitter smoothed
// away), as on SDL's device. The device asks for 1,024 frames every 1,024 frames
// of an exact clock, each callback late by CallbackLateness, on a thread of its
// own from Start to Close.
class SimulatedOutput final : public kvt8::music::AudioOutput {
 public:
  explicit SimulatedOutput(unsigned seed) : random_(seed) {}
  ~SimulatedOutput() override { Close(); }
  SimulatedOutput(const SimulatedOutput&) = delete;
  SimulatedOutput& operator=(const SimulatedOutput&) = delete;

  bool Open(std::uint32_t, kvt8::music::AudioSource& source) override {
    source_ = &source;
    return true;
  }
  void Start() override {
    stop_.store(false);
    device_ = std::thread([this] { Run(); });
  }
  void Close() override {
    if (!device_.joinable()) return;
    stop_.store(true);
    device_.join();
  }

 private:
  void Run() {
    std::vector<std::int16_t> buffer(2 * kBufferFrames);
    kvt8::music::PlayoutClock playout(kRateHz, kBufferLength);
    auto asks_at = Clock::now();
    while (!stop_.load()) {
      std::this_thread::sleep_until(asks_at + CallbackLateness(random_));
      source_->RenderAudio(buffer.data(), kBufferFrames,
                           playout.Buffer(source_->Now(), kBufferFrames));
      asks_at += kBufferLength;
    }
  }

  kvt8::music::AudioSource* source_ = nullptr;
  std::mt19937 random_;
  std::atomic<bool> stop_{false};
  std::thread device_;
};

// A sound card with the output it plays through, made for one run.
template <typename Output>
struct CardOnOutput {
  template <typename... Args>
  CardOnOutput(kvt8::platform::Pc& pc, Args&&... args)
      : output(std::forward<Args>(args)...), card(pc, output) {}
  Output output;
  kvt8::music::StreamedSoundCard card;
};

double Seconds(Nanoseconds t) { return std::chrono::duration<double>(t).count(); }

// One exit pause as the host saw it, host times in seconds.
struct PauseTrace {
  double keys;        // Alt-X delivered
  double logo;        // the logo shown: the program has noted the tick count
  double due;         // its last tick due to be seen (its last wait's deadline), or NaN
  double returned;    // its last wait over
  double mode_set;    // the screen handed back
  double shown_pace;  // nominal / the period the pause's ticks were shown at
};

// The pace at which ticks due at `due` (host times, in order, a tick or more
// apart) were shown: nominal period / fitted period. Ticks not waited for are
// gaps, counted in whole periods.
double ShownPace(const std::vector<Nanoseconds>& due) {
  if (due.size() < 2) return std::nan("");
  double k = 0;
  std::vector<std::pair<double, double>> points{{0.0, 0.0}};
  for (std::size_t i = 1; i < due.size(); ++i) {
    k += std::max(1.0, std::round(Seconds(due[i] - due[i - 1]) / kPeriodS));
    points.push_back({k, Seconds(due[i] - due[0])});
  }
  double n = 0, sk = 0, st = 0, skk = 0, skt = 0;
  for (auto [x, t] : points) {
    ++n;
    sk += x;
    st += t;
    skk += x * x;
    skt += x * t;
  }
  return kPeriodS / ((n * skt - sk * st) / (n * skk - sk * sk));
}

// 50 runs of the real program's exit: Alt-X `lead` after the start and at a moment
// that falls anywhere within a tick period and a callback, the pause traced by the
// host. `make_card` gives the run's sound card for its Pc.
template <typename MakeCard>
std::vector<PauseTrace> TraceExitPauses(
    MakeCard make_card, std::chrono::milliseconds lead = std::chrono::milliseconds(400)) {
  constexpr int kRuns = 50;
  using kvt8::platform::scan::kAlt, kvt8::platform::scan::kX;
  std::vector<PauseTrace> traces;
  std::mt19937 random(8);
  for (int run = 0; run < kRuns; ++run) {
    RealTimeHost host;
    kvt8::platform::Pc pc(host);
    auto card = make_card(pc, run);
    kvt8::frame::Program program(pc, kvt8::data::Shipped(), card->card);
    const auto after = lead + std::chrono::microseconds(random() % 30'000);
    host.ScriptKeys({kAlt, kX, kX | 0x80, kAlt | 0x80}, host.Now() + after);
    try {
      program.Run();
    } catch (const kvt8::platform::ProgramTerminated&) {
    }
    const bool slept_to_deadline =
        host.LastDeadline() && host.LastReturnAt() >= *host.LastDeadline();
    traces.push_back({Seconds(host.KeysDeliveredAt()), Seconds(host.LogoAt()),
                      slept_to_deadline ? Seconds(*host.LastDeadline()) : std::nan(""),
                      Seconds(host.LastReturnAt()), Seconds(host.LastModeSetAt()),
                      ShownPace(host.Deadlines())});
  }
  return traces;
}

// Counters for the pauses, in periods of `period` s: from the keys to the mode set
// (what the user sees) and from the logo to the mode set (the pause itself, without
// the way from the key to it); how many lie within 64 to 65, the shortest and the
// longest. `prefix` names the period.
void ReportPauses(benchmark::State& state, const std::vector<PauseTrace>& traces,
                  const std::string& prefix, double period) {
  const auto report = [&](const std::string& name, auto from) {
    std::vector<double> pauses;
    for (const PauseTrace& t : traces) pauses.push_back((t.mode_set - from(t)) / period);
    const auto [least, most] = std::minmax_element(pauses.begin(), pauses.end());
    state.counters[name + "within_64_65"] = static_cast<double>(std::count_if(
        pauses.begin(), pauses.end(), [](double p) { return p >= 64.0 && p <= 65.0; }));
    state.counters[name + "shortest_periods"] = *least;
    state.counters[name + "longest_periods"] = *most;
  };
  report(prefix, [](const PauseTrace& t) { return t.keys; });
  report(prefix + "from_logo_", [](const PauseTrace& t) { return t.logo; });
}

// Where the time of each pause went, to standard error and as the worst of each
// part: keys to logo, logo to the last tick's due time (in periods), that time to
// the wait's end, and the wait's end to the mode set; and the least and greatest
// pace at which a pause's ticks were shown (a device whose clock is slow shows
// them slowly, and the pause lasts as much longer), and how many pauses lie within
// 64 to 65 periods of that pace.
void ReportPauseParts(benchmark::State& state, const std::vector<PauseTrace>& traces,
                      const char* what) {
  double worst_key_ms = 0, worst_wake_ms = 0, worst_end_ms = 0, slowest = 2, fastest = 0;
  std::fprintf(
      stderr,
      "%s: key>logo ms, logo>due periods, due>woken ms, woken>mode ms, pause periods, shown pace\n",
      what);
  for (const PauseTrace& t : traces) {
    const double key_ms = (t.logo - t.keys) * 1e3, wake_ms = (t.returned - t.due) * 1e3,
                 end_ms = (t.mode_set - t.returned) * 1e3;
    std::fprintf(stderr, "  %.3f %.3f %.3f %.3f %.3f %.4f\n", key_ms, (t.due - t.logo) / kPeriodS,
                 wake_ms, end_ms, (t.mode_set - t.keys) / kPeriodS, t.shown_pace);
    slowest = std::min(slowest, t.shown_pace);
    fastest = std::max(fastest, t.shown_pace);
    worst_key_ms = std::max(worst_key_ms, key_ms);
    if (!std::isnan(wake_ms)) worst_wake_ms = std::max(worst_wake_ms, wake_ms);
    worst_end_ms = std::max(worst_end_ms, end_ms);
  }
  state.counters["key_to_logo_max_ms"] = worst_key_ms;
  state.counters["wake_late_max_ms"] = worst_wake_ms;
  state.counters["wait_end_to_mode_set_max_ms"] = worst_end_ms;
  // Each pause in the periods at which its own ticks were shown: within 64 to 65
  // when all that stretches it is the device's clock, not the way to or from it.
  state.counters["shown_periods_within_64_65"] =
      static_cast<double>(std::count_if(traces.begin(), traces.end(), [](const PauseTrace& t) {
        const double p = (t.mode_set - t.keys) / kPeriodS * t.shown_pace;
        return p >= 64.0 && p <= 65.0;
      }));
  state.counters["shown_pace_min"] = slowest;
  state.counters["shown_pace_max"] = fastest;
  state.counters["runs"] = static_cast<double>(traces.size());
}

void BM_ExitPauseSimulated(benchmark::State& state) {
  std::vector<PauseTrace> traces;
  for (auto _ : state) {
    traces = TraceExitPauses([](kvt8::platform::Pc& pc, int run) {
      return std::make_unique<CardOnOutput<SimulatedOutput>>(pc, 100u + static_cast<unsigned>(run));
    });
  }
  ReportPauses(state, traces, "", kPeriodS);
  ReportPauseParts(state, traces, "simulated device");
}
BENCHMARK(BM_ExitPauseSimulated)->Unit(benchmark::kSecond)->Iterations(1);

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
  std::vector<PauseTrace> traces;
  for (auto _ : state) {
    traces = TraceExitPauses([](kvt8::platform::Pc& pc, int) {
      return std::make_unique<CardOnOutput<kvt8::sound::SystemAudioOutput>>(pc);
    });
  }
  ReportPauses(state, traces, "", kPeriodS);
  // The same pauses counted in the periods the driver really keeps: the timer
  // follows the device, so this is the pause in the ticks the program counted.
  ReportPauses(state, traces, "driver_periods_", driver_period);
  ReportPauseParts(state, traces, "SDL disk driver");
  state.counters["pace_before"] = kPeriodS / driver_period;
}
BENCHMARK(BM_ExitPauseSdlDisk)->Unit(benchmark::kSecond)->Iterations(1);

// The song through a sound server of the benchmark's own, started here with a
// null sink: PulseAudio (range 0), or PipeWire through its PulseAudio server
// (range 1), as SDL on a Debian desktop reaches either. Each takes a second or
// two to start.
std::unique_ptr<kvt8::testing::PrivateSoundServer> UseSoundServer(benchmark::State& state) {
  const auto kind = state.range(0) == 0 ? kvt8::testing::SoundServerKind::kPulseAudio
                                        : kvt8::testing::SoundServerKind::kPipeWire;
  auto server = std::make_unique<kvt8::testing::PrivateSoundServer>(kind);
  if (!server->Running()) {
    state.SkipWithError(server->Failure().c_str());
    return nullptr;
  }
  for (const auto& [name, value] : server->ClientEnvironment())
    ::setenv(name.c_str(), value.c_str(), 1);
  return server;
}

// A PulseAudio null sink takes about two seconds to play the first buffer of a
// new stream, and its callbacks come in a pattern (blocks of the sink's own size)
// that the playout clock needs a few seconds of to see through; the ticks are
// looked at after that, as a reader's are after its first seconds.
constexpr double kServerSettleS = 8.0;

void BM_TickSpreadSoundServer(benchmark::State& state) {
  const auto server = UseSoundServer(state);
  if (server == nullptr) return;
  std::vector<double> seen;
  for (auto _ : state) seen = SeeSdlTicks(10.0, kServerSettleS);
  ReportSpread(state, seen, "the song did not start on the sound server");
}
BENCHMARK(BM_TickSpreadSoundServer)
    ->ArgName("pipewire")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_ExitPauseSoundServer(benchmark::State& state) {
  const auto server = UseSoundServer(state);
  if (server == nullptr) return;
  std::vector<PauseTrace> traces;
  for (auto _ : state) {
    traces = TraceExitPauses(
        [](kvt8::platform::Pc& pc, int) {
          return std::make_unique<CardOnOutput<kvt8::sound::SystemAudioOutput>>(pc);
        },
        std::chrono::milliseconds(static_cast<int>(kServerSettleS * 1000)));
  }
  ReportPauses(state, traces, "", kPeriodS);
  ReportPauseParts(state, traces, state.range(0) == 0 ? "PulseAudio" : "PipeWire");
}
BENCHMARK(BM_ExitPauseSoundServer)
    ->ArgName("pipewire")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
