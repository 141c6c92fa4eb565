// How soon a music key is heard: kvt8 on a pty with the song on a private sound
// server's null sink (PulseAudio, or PipeWire through its PulseAudio server), the
// sink's monitor recorded (parec, 5 ms fragments) beside it. From the moment the
// key is written to the terminal to the first sample in the monitor that shows
// its change:
//
//   BM_KeyToHeard/pipewire:N/key:0   minus: one step is too small to find without
//                                    the samples it would have been, so the song
//                                    is first taken to attenuation 49 (a press
//                                    every 2 ms), and then 14 presses go in one
//                                    write (the keyboard's buffer holds them),
//                                    which the next tick takes to 63: each step is
//                                    0.75 dB off a voice at full level, 10.5 dB in
//                                    all. The first sample of 10 ms below a third
//                                    of the loudest of the 200 ms before
//   BM_KeyToHeard/pipewire:N/key:1   M off: the first sample of 10 ms of silence
//   BM_KeyToHeard/pipewire:N/key:2   M on again (after 1.5 s off): the first
//                                    sample of the song back, less the song's own
//                                    silence before its first note (as rendered
//                                    offline: about 130 ms), which no output can
//                                    shorten; 0 is the first note heard when due
//
// Each monitor sample is placed in time by the earliest its chunk could have been
// taken: its arrival time, less the samples after it in the chunk; the earliest
// over the chunks within a second of it gives the offset (an arrival is never
// early, so this errs towards a later sample, a longer figure; and the sink's
// clock, a little off the system's, cannot drift far within a second). Ten presses
// of each kind, 1.5 s apart; the counters are the median and the longest in ms.
//
//   build/bench/bench_music_key_to_heard
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/shipped_data.h"
#include "music/offline_render.h"
#include "support/private_sound_server.h"
#include "support/reader_on_pty.h"
#include "support/spawn_environment.h"

namespace {

using Clock = std::chrono::steady_clock;
using kvt8::testing::PrivateSoundServer;
using kvt8::testing::SoundServerKind;
using std::chrono::milliseconds;

constexpr int kRate = 48000;
constexpr int kPresses = 10;
constexpr milliseconds kApart{1500};

// parec on the null sink's monitor: the samples (left channel) and when each chunk
// of them came.
class MonitorRecorder {
 public:
  explicit MonitorRecorder(const PrivateSoundServer& server) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> environment;
    for (const auto& [name, value] : server.ClientEnvironment())
      environment.push_back(name + "=" + value);
    kvt8::bench::SpawnEnvironment env(std::move(environment));
    const char* argv[] = {"/usr/bin/parec",
                          "--raw",
                          "--format=s16le",
                          "--rate=48000",
                          "--channels=2",
                          "--latency-msec=5",
                          "--device=kvt8-null.monitor",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), env.Get()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    fd_ = out[0];
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~MonitorRecorder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  bool Running() const { return pid_ > 0; }

  // Takes what parec has sent, waiting at most `wait` for it.
  void Pump(milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      const Clock::time_point now = Clock::now();
      pending_.append(buffer, static_cast<std::size_t>(n));
      const std::size_t frames = pending_.size() / 4;
      for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t left = 0;
        std::memcpy(&left, pending_.data() + 4 * f, sizeof left);
        samples_.push_back(left);
      }
      pending_.erase(0, frames * 4);
      // The earliest the last sample could have been taken is now.
      chunks_.push_back({samples_.size(), Ms(now)});
    }
  }

  // When sample `n` was taken, on the steady clock in ms (after some Pumps).
  double TimeOfSample(std::size_t n) const {
    return OffsetNear(n) + 1000.0 * static_cast<double>(n) / kRate;
  }
  // The first sample at or after `time_ms` (near the latest samples).
  std::size_t SampleAt(double time_ms) const {
    const double offset = OffsetNear(samples_.size());
    return static_cast<std::size_t>(std::max(0.0, std::ceil((time_ms - offset) * kRate / 1000.0)));
  }
  const std::vector<std::int16_t>& Samples() const { return samples_; }

  static double Ms(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
  }

 private:
  struct Chunk {
    std::size_t samples_so_far;
    double arrived_ms;
  };

  // The earliest offset that the chunks within a second of sample `n` allow.
  double OffsetNear(std::size_t n) const {
    double offset = 1e300;
    for (const Chunk& chunk : chunks_) {
      const double apart =
          std::abs(static_cast<double>(chunk.samples_so_far) - static_cast<double>(n));
      if (apart > kRate) continue;
      offset = std::min(
          offset, chunk.arrived_ms - 1000.0 * static_cast<double>(chunk.samples_so_far) / kRate);
    }
    return offset;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  std::vector<std::int16_t> samples_;
  std::vector<Chunk> chunks_;
};

// The song's silence before its first note, in ms, as rendered offline.
double SilenceBeforeTheFirstNoteMs() {
  kvt8::music::OfflineRenderOptions options;
  options.seconds = 1.0;
  const std::vector<std::int16_t> song =
      kvt8::music::RenderSongOffline(kvt8::data::Shipped().song_module, options);
  const auto first = std::find_if(song.begin(), song.end(), [](std::int16_t s) { return s != 0; });
  return 1000.0 * static_cast<double>((first - song.begin()) / 2) / kRate;
}

constexpr std::size_t kHold = kRate / 100;  // 10 ms

// The first sample from `from` on that begins kHold samples all within `limit`.
std::optional<std::size_t> FirstQuietRun(const std::vector<std::int16_t>& s, std::size_t from,
                                         int limit) {
  std::size_t run = 0;
  for (std::size_t i = from; i < s.size(); ++i) {
    run = std::abs(s[i]) <= limit ? run + 1 : 0;
    if (run == kHold) return i + 1 - kHold;
  }
  return std::nullopt;
}

std::optional<std::size_t> FirstSound(const std::vector<std::int16_t>& s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] != 0) return i;
  }
  return std::nullopt;
}

void BM_KeyToHeard(benchmark::State& state) {
  const auto kind = state.range(0) == 0 ? SoundServerKind::kPulseAudio : SoundServerKind::kPipeWire;
  const int key = static_cast<int>(state.range(1));
  const PrivateSoundServer server(kind);
  if (!server.Running()) {
    state.SkipWithError(server.Failure().c_str());
    return;
  }
  const double silence_ms = SilenceBeforeTheFirstNoteMs();
  std::vector<double> heard_ms;
  for (auto _ : state) {
    kvt8::testing::PtyProcess reader(kvt8::bench::ReaderProgram(server.ClientEnvironment()),
                                     [](std::string_view) {});
    kvt8::bench::WaitForFirstFrame(reader, milliseconds(200));
    MonitorRecorder monitor(server);
    if (!monitor.Running()) {
      state.SkipWithError("parec did not start");
      return;
    }
    const auto pass = [&](milliseconds duration) {
      const auto until = Clock::now() + duration;
      while (Clock::now() < until) {
        monitor.Pump(milliseconds(2));
        reader.Pump(milliseconds(0));
      }
    };
    pass(milliseconds(4000));  // the song under way, heard
    for (int press = 0; press < kPresses; ++press) {
      if (key == 2) {
        reader.Send("m");  // off, and a while of silence
        pass(kApart);
      }
      if (key == 0) {
        for (int step = 0; step < 49; ++step) {
          reader.Send("-");
          pass(milliseconds(2));
        }
        pass(kApart);
      }
      const double keyed_ms = MonitorRecorder::Ms(Clock::now());
      reader.Send(key == 0 ? std::string(14, '-') : std::string("m"));
      pass(kApart);
      const std::vector<std::int16_t>& s = monitor.Samples();
      const std::size_t from = monitor.SampleAt(keyed_ms);
      std::optional<std::size_t> changed;
      if (key == 0) {
        const std::size_t before = monitor.SampleAt(keyed_ms - 200);
        int loudest = 0;
        for (std::size_t i = before; i < from && i < s.size(); ++i)
          loudest = std::max(loudest, std::abs(static_cast<int>(s[i])));
        changed = FirstQuietRun(s, from, loudest / 3);
        for (int step = 0; step < 63; ++step) {  // back to full volume
          reader.Send("=");
          pass(milliseconds(2));
        }
        pass(milliseconds(500));
      } else if (key == 1) {
        changed = FirstQuietRun(s, from, 0);
        reader.Send("m");  // on again
        pass(kApart);
      } else {
        changed = FirstSound(s, from);
      }
      if (!changed) {
        state.SkipWithError("no change found in the monitor");
        return;
      }
      heard_ms.push_back(monitor.TimeOfSample(*changed) - keyed_ms - (key == 2 ? silence_ms : 0));
    }
  }
  std::sort(heard_ms.begin(), heard_ms.end());
  state.counters["median_ms"] = heard_ms[heard_ms.size() / 2];
  state.counters["longest_ms"] = heard_ms.back();
  state.counters["shortest_ms"] = heard_ms.front();
}
BENCHMARK(BM_KeyToHeard)
    ->ArgNames({"pipewire", "key"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
