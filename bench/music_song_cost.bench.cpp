// The song's whole cost to the machine: kvt8 idle in its main menu with the song
// playing, and the sound server playing it, against adplay (AdPlug's own player,
// Debian's adplay) playing the same song with the same Nuked OPL emulator on the
// same server. Each server is a private daemon with a null sink (PulseAudio; and
// PipeWire with its PulseAudio server, WirePlumber and their D-Bus, all counted).
// adplay plays through SDL 1.2's PulseAudio driver, in stereo (--stereo: one
// emulated chip, as kvt8; its default "surround" runs two).
//
// Each run starts the program, lets 3 s pass, then takes 30 s of CPU time
// (/proc/PID/task/*/schedstat: every thread) of the program and of the server's
// processes. kvt8 and adplay take turns, five runs each; the counters are the
// medians in percent of one core, kvt8 / adplay for the program and the server
// together, and each program's wake-ups a second (the times its threads were put
// on a CPU). The figures move with the machine's load: run it on a quiet
// machine. About 11 minutes for both servers.
//
//   build/bench/bench_music_song_cost
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/shipped_data.h"
#include "support/private_sound_server.h"
#include "support/reader_on_pty.h"
#include "support/spawn_environment.h"

namespace {

using kvt8::testing::PrivateSoundServer;
using kvt8::testing::SoundServerKind;
using std::chrono::milliseconds;

constexpr int kRuns = 5;
constexpr milliseconds kSettle{3000};
constexpr milliseconds kMeasure{30'000};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double CpuNs(pid_t pid) { return kvt8::bench::ThreadCpuNanoseconds(pid).all_threads_ns; }
double Runs(pid_t pid) { return kvt8::bench::ThreadCpuNanoseconds(pid).runs; }

double CpuNs(const std::vector<pid_t>& pids) {
  double ns = 0;
  for (const pid_t pid : pids) ns += CpuNs(pid);
  return ns;
}

struct Cost {
  double program_percent = 0;
  double server_percent = 0;
  double program_wakeups_per_second = 0;
};

// Measures `program` and the server while `pass_time` lets the measuring time go
// by (as the program needs it: its terminal read, or nothing).
template <typename PassTime>
Cost Measure(pid_t program, const PrivateSoundServer& server, PassTime pass_time) {
  pass_time(kSettle);
  const std::vector<pid_t> daemons = server.Processes();
  const double program_before = CpuNs(program);
  const double runs_before = Runs(program);
  const double server_before = CpuNs(daemons);
  const auto started = std::chrono::steady_clock::now();
  pass_time(kMeasure);
  const double wall_ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 std::chrono::steady_clock::now() - started)
                                                 .count());
  return {100 * (CpuNs(program) - program_before) / wall_ns,
          100 * (CpuNs(daemons) - server_before) / wall_ns,
          1e9 * (Runs(program) - runs_before) / wall_ns};
}

Cost Kvt8Cost(const PrivateSoundServer& server) {
  kvt8::testing::PtyProcess reader(kvt8::bench::ReaderProgram(server.ClientEnvironment()),
                                   [](std::string_view) {});
  kvt8::bench::WaitForFirstFrame(reader, milliseconds(200));
  return Measure(reader.Pid(), server,
                 [&](milliseconds duration) { kvt8::bench::KeepReading(reader, duration); });
}

Cost AdplayCost(const PrivateSoundServer& server, const std::string& song) {
  std::vector<std::string> environment = {"SDL_AUDIODRIVER=pulse"};
  for (const auto& [name, value] : server.ClientEnvironment())
    environment.push_back(name + "=" + value);
  kvt8::bench::SpawnEnvironment env(std::move(environment));
  const char* argv[] = {"/usr/bin/adplay", "-q",   "--stereo", "-e", "nuked", "-O", "sdl",
                        song.c_str(),      nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool spawned =
      posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), env.Get()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return {-1, -1, -1};
  const Cost cost =
      Measure(pid, server, [](milliseconds duration) { std::this_thread::sleep_for(duration); });
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return cost;
}

void BM_SongCost(benchmark::State& state) {
  const auto kind = state.range(0) == 0 ? SoundServerKind::kPulseAudio : SoundServerKind::kPipeWire;
  const PrivateSoundServer server(kind);
  if (!server.Running()) {
    state.SkipWithError(server.Failure().c_str());
    return;
  }
  if (::access("/usr/bin/adplay", X_OK) != 0) {
    state.SkipWithError("no adplay (Debian's adplay package)");
    return;
  }
  const std::string song = "/tmp/kvt8_bench_song_" + std::to_string(::getpid()) + ".d00";
  std::ofstream(song, std::ios::binary)
      .write(reinterpret_cast<const char*>(kvt8::data::Shipped().song_module.data()),
             static_cast<std::streamsize>(kvt8::data::Shipped().song_module.size()));
  std::vector<double> kvt8_program, kvt8_server, kvt8_total, peer_program, peer_server, peer_total;
  std::vector<double> kvt8_wakeups, peer_wakeups;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const Cost reader = Kvt8Cost(server);
      const Cost peer = AdplayCost(server, song);
      kvt8_program.push_back(reader.program_percent);
      kvt8_server.push_back(reader.server_percent);
      kvt8_total.push_back(reader.program_percent + reader.server_percent);
      peer_program.push_back(peer.program_percent);
      peer_server.push_back(peer.server_percent);
      peer_total.push_back(peer.program_percent + peer.server_percent);
      kvt8_wakeups.push_back(reader.program_wakeups_per_second);
      peer_wakeups.push_back(peer.program_wakeups_per_second);
      std::fprintf(stderr,
                   "run %d: kvt8 %.2f + %.2f (%.0f wake-ups/s), adplay %.2f + %.2f (%.0f)\n", run,
                   reader.program_percent, reader.server_percent, reader.program_wakeups_per_second,
                   peer.program_percent, peer.server_percent, peer.program_wakeups_per_second);
    }
  }
  std::remove(song.c_str());
  state.counters["kvt8"] = Median(kvt8_program);
  state.counters["kvt8_server"] = Median(kvt8_server);
  state.counters["kvt8_total"] = Median(kvt8_total);
  state.counters["adplay"] = Median(peer_program);
  state.counters["adplay_server"] = Median(peer_server);
  state.counters["adplay_total"] = Median(peer_total);
  state.counters["kvt8_wakeups_per_s"] = Median(kvt8_wakeups);
  state.counters["adplay_wakeups_per_s"] = Median(peer_wakeups);
  state.counters["ratio_total"] = Median(kvt8_total) / Median(peer_total);
}
BENCHMARK(BM_SongCost)
    ->ArgName("pipewire")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
