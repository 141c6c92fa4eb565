// What the benchmarks that run the real kvt8 on a pseudo-terminal share: the
// program to start, the CPU time its process and threads have used, and the way
// from the main menu into an article.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../tests/support/pty_process.h"

namespace kvt8::bench {

using Environment = std::vector<std::pair<std::string, std::string>>;

// build/kvt8, started in magazine/ with TERM=xterm-256color, a UTF-8 locale and
// `extra_environment`.
inline kvt8::testing::PtyProgram ReaderProgram(const Environment& extra_environment = {}) {
  kvt8::testing::PtyProgram program;
  program.argv = {KVT8_BINARY_DIR "/kvt8"};
  program.working_directory = KVT8_SOURCE_DIR "/magazine";
  program.environment = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  program.unset_environment = {"LC_ALL", "LC_CTYPE"};
  program.environment.insert(program.environment.end(), extra_environment.begin(),
                             extra_environment.end());
  return program;
}

// A terminal's answer to the reader's start-up question (the kitty keyboard query
// followed by a device-attributes request) where it has no kitty protocol: the
// device attributes alone, as a VT220-class terminal gives them. Without an answer
// the reader waits for its query timeout first.
inline constexpr std::string_view kDeviceAttributesAnswer = "\x1b[?62;22c";

// Waits for the first bytes (the reader's modes and its question), answers them,
// then waits for `quiet` without output (the first frame is one burst;
// the program then sleeps, waiting for a key).
inline void WaitForFirstFrame(kvt8::testing::PtyProcess& reader, std::chrono::milliseconds quiet) {
  reader.WaitFor([&] { return reader.BytesRead() > 0; }, std::chrono::milliseconds(5000));
  reader.Send(kDeviceAttributesAnswer);
  reader.WaitQuiet(quiet, std::chrono::milliseconds(5000));
}

// From the main menu: the fourth item, "Technical Articles", then its first
// article. `output` is everything the reader has written so far (kept up to date by
// the reader's output handler). True once the viewer's header "Article :" (which
// comes with a colour change after its first letter) has arrived; then waits for
// `settle` without output.
inline bool OpenFirstTechnicalArticle(kvt8::testing::PtyProcess& reader, const std::string& output,
                                      std::chrono::milliseconds settle) {
  using std::chrono::milliseconds;
  for (int i = 0; i < 3; ++i) {
    reader.Send("\x1b[B");
    reader.WaitQuiet(milliseconds(150), milliseconds(2000));
  }
  reader.Send("\r");
  reader.WaitQuiet(milliseconds(200), milliseconds(3000));
  const std::size_t before_article = output.size();
  reader.Send("\r");
  const bool opened =
      reader.WaitFor([&] { return output.find("rticle :", before_article) != std::string::npos; },
                     milliseconds(5000));
  reader.WaitQuiet(settle, milliseconds(5000));
  return opened;
}

// Keeps reading the reader's output for `duration`, as a terminal would.
inline void KeepReading(kvt8::testing::PtyProcess& reader, std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) reader.Pump(std::chrono::milliseconds(500));
}

struct ThreadCpuTime {
  double all_threads_ns = 0;
  double main_thread_ns = 0;  // the program's own thread; the rest are libraries'
  double runs = 0;            // times any of its threads was put on a CPU: its wake-ups
};

// Nanoseconds the threads of `pid` have spent on a CPU (/proc/<pid>/task/*/schedstat).
inline ThreadCpuTime ThreadCpuNanoseconds(pid_t pid) {
  const std::string id = std::to_string(pid);
  const std::string tasks = "/proc/" + id + "/task";
  ThreadCpuTime total;
  if (DIR* dir = ::opendir(tasks.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
      double on_cpu = 0, waiting = 0, runs = 0;
      if (!(in >> on_cpu >> waiting >> runs)) continue;
      total.all_threads_ns += on_cpu;
      total.runs += runs;
      if (id == entry->d_name) total.main_thread_ns = on_cpu;
    }
    ::closedir(dir);
  }
  return total;
}

// utime + stime of the process (all threads) from /proc/<pid>/stat, in clock ticks.
inline long ProcessCpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto paren = line.rfind(')');
  if (paren == std::string::npos || paren + 2 > line.size()) return 0;
  std::istringstream fields(line.substr(paren + 2));
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  std::string skip;
  for (int index = 3; index < 14; ++index) fields >> skip;
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

// The same in milliseconds.
inline double ProcessCpuMilliseconds(pid_t pid) {
  return static_cast<double>(ProcessCpuTicks(pid)) * 1000.0 /
         static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace kvt8::bench
