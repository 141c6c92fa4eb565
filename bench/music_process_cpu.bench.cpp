// CPU of the whole kvt8 process, idle in the main menu with the song playing,
// over 30 seconds: the real executable on a pseudo-terminal, its sound through
// SDL's disk driver into /dev/null (which paces itself like a device). The counter
// core_percent is user + system time over wall time; the target is below 5.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/reader_on_pty.h"

namespace {

using kvt8::bench::ProcessCpuTicks;

// Reads and drops the program's screen output for `seconds`.
void Drain(int master, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0 && ::read(master, buffer, sizeof buffer) <= 0) return;
  }
}

void BM_IdleMenuWithMusic(benchmark::State& state) {
  double percent = 0;
  for (auto _ : state) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      ::setenv("SDL_AUDIODRIVER", "disk", 1);
      ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
      ::setenv("TERM", "xterm-256color", 1);
      if (::chdir(KVT8_SOURCE_DIR "/magazine") != 0) ::_exit(127);
      ::execl(KVT8_BINARY_DIR "/kvt8", "kvt8", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    Drain(master, 2.0);  // start-up
    const long before = ProcessCpuTicks(pid);
    const auto start = std::chrono::steady_clock::now();
    Drain(master, 30.0);
    const long after = ProcessCpuTicks(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    percent = 100.0 * static_cast<double>(after - before) /
              static_cast<double>(::sysconf(_SC_CLK_TCK)) / wall;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
  }
  state.counters["core_percent"] = percent;
}

BENCHMARK(BM_IdleMenuWithMusic)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
