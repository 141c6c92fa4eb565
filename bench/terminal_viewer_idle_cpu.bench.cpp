// CPU time kvt8 uses while an article sits open in the viewer for 10 s with nothing
// typed: the viewer blocks waiting for a key byte, so it should be next to nothing.
//
//   build-vbench/bench/bench_terminal_viewer_idle_cpu
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../tests/support/pty_process.h"

namespace {

using std::chrono::milliseconds;

struct CpuTime {
  double all_threads_ns = 0;
  double main_thread_ns = 0;  // the program's own thread; the rest are libraries'
};

// Nanoseconds the threads of `pid` have spent on a CPU (/proc/<pid>/task/*/schedstat).
CpuTime CpuNanoseconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  CpuTime total;
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
      double on_cpu = 0;
      if (!(in >> on_cpu)) continue;
      total.all_threads_ns += on_cpu;
      if (std::to_string(pid) == entry->d_name) total.main_thread_ns = on_cpu;
    }
    ::closedir(dir);
  }
  return total;
}

// utime + stime of the process (all threads) from /proc/<pid>/stat, in milliseconds.
double StatCpuMilliseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto paren = line.rfind(')');
  if (paren == std::string::npos) return 0;
  std::istringstream fields(line.substr(paren + 2));
  std::string field;
  double utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::stod(field);
    if (index == 15) stime = std::stod(field);
  }
  return (utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void IdleInViewer(benchmark::State& state) {
  const auto idle = milliseconds(state.range(0));
  for (auto _ : state) {
    kvt8::testing::PtyProgram program;
    program.argv = {KVT8_BINARY_DIR "/kvt8"};
    program.working_directory = KVT8_SOURCE_DIR "/magazine";
    program.environment = {{"TERM", "xterm-256color"}};
    std::string output;
    kvt8::testing::PtyProcess reader(program, [&](std::string_view bytes) { output.append(bytes); });
    reader.WaitFor([&] { return reader.BytesRead() > 0; }, milliseconds(5000));
    reader.WaitQuiet(milliseconds(200), milliseconds(5000));
    // Main menu: the fourth item, "Technical Articles", then its first article. The
    // header "Article :" comes with a colour change after its first letter.
    for (int i = 0; i < 3; ++i) {
      reader.Send("\x1b[B");
      reader.WaitQuiet(milliseconds(150), milliseconds(2000));
    }
    reader.Send("\r");
    reader.WaitQuiet(milliseconds(200), milliseconds(3000));
    const std::size_t before_article = output.size();
    reader.Send("\r");
    const bool opened = reader.WaitFor(
        [&] { return output.find("rticle :", before_article) != std::string::npos; }, milliseconds(5000));
    // The synthesized release of Enter comes 90 ms after it; let it pass.
    reader.WaitQuiet(milliseconds(500), milliseconds(5000));
    if (!opened) {
      state.SkipWithError("the viewer's header never showed");
      return;
    }
    const CpuTime before = CpuNanoseconds(reader.Pid());
    const double stat_before = StatCpuMilliseconds(reader.Pid());
    const std::size_t bytes_before = reader.BytesRead();
    // Keep reading (as a terminal would) while the viewer idles.
    const auto until = std::chrono::steady_clock::now() + idle;
    while (std::chrono::steady_clock::now() < until) reader.Pump(milliseconds(500));
    const CpuTime after = CpuNanoseconds(reader.Pid());
    const double stat_after = StatCpuMilliseconds(reader.Pid());
    state.counters["cpu_before_idle_ms"] = before.all_threads_ns / 1e6;
    state.counters["idle_cpu_ms"] = (after.all_threads_ns - before.all_threads_ns) / 1e6;
    state.counters["idle_cpu_main_thread_ms"] = (after.main_thread_ns - before.main_thread_ns) / 1e6;
    state.counters["idle_cpu_other_threads_ms"] =
        (after.all_threads_ns - after.main_thread_ns - before.all_threads_ns + before.main_thread_ns) / 1e6;
    state.counters["idle_cpu_stat_ms"] = stat_after - stat_before;
    state.counters["idle_output_bytes"] = static_cast<double>(reader.BytesRead() - bytes_before);
  }
}
BENCHMARK(IdleInViewer)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
