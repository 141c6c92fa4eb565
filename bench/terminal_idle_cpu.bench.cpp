// CPU time kvt8 uses while it sits in the main menu for 10 s with nothing typed:
// every wait blocks in poll(), so it should be next to nothing.
//
//   build-term/bench/bench_terminal_idle_cpu
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <thread>

#include "../tests/support/pty_process.h"

namespace {

using std::chrono::milliseconds;

// Nanoseconds every thread of `pid` has spent on a CPU (/proc/<pid>/task/*/schedstat).
double CpuNanoseconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
      double on_cpu = 0;
      if (in >> on_cpu) total += on_cpu;
    }
    ::closedir(dir);
  }
  return total;
}

void IdleInMenu(benchmark::State& state) {
  const auto idle = milliseconds(state.range(0));
  for (auto _ : state) {
    kvt8::testing::PtyProgram program;
    program.argv = {KVT8_BINARY_DIR "/kvt8"};
    program.working_directory = KVT8_SOURCE_DIR "/magazine";
    program.environment = {{"TERM", "xterm-256color"}};
    kvt8::testing::PtyProcess reader(program, [](std::string_view) {});
    reader.WaitFor([&] { return reader.BytesRead() > 0; }, milliseconds(5000));
    reader.WaitQuiet(milliseconds(200), milliseconds(5000));
    const double before = CpuNanoseconds(reader.Pid());
    const std::size_t bytes_before = reader.BytesRead();
    // Keep reading (as a terminal would) while the reader idles.
    const auto until = std::chrono::steady_clock::now() + idle;
    while (std::chrono::steady_clock::now() < until) reader.Pump(milliseconds(500));
    const double after = CpuNanoseconds(reader.Pid());
    state.counters["startup_cpu_ms"] = before / 1e6;
    state.counters["idle_cpu_ms"] = (after - before) / 1e6;
    state.counters["idle_output_bytes"] = static_cast<double>(reader.BytesRead() - bytes_before);
  }
}
BENCHMARK(IdleInMenu)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
