// kvt8's start-up beside an ncurses program's, each on a pseudo-terminal of 80x25
// (TERM xterm-256color, a UTF-8 locale), 50 starts of each, one after the other:
//
//   BM_FirstFrame   from the fork to the last byte of the first frame, with a
//                   terminal that answers kvt8's start-up question at once; the
//                   peer (bench/peers/ncurses_screen.cpp) draws the same screen,
//                   the reader's first frame, in the same colours. Also the shared
//                   objects each loads before its first frame: in a start of its
//                   own with LD_DEBUG=files writing to the same terminal, the
//                   objects the loader reports before the frame's first byte (the
//                   loader writes in the program's order), and the loader and the
//                   vdso; and kvt8's objects a second later (/proc/PID/maps), its
//                   sound output open (SDL's disk driver into /dev/null).
//   BM_Version      `kvt8 --version` against `tput -V`, from the fork to the exit,
//   BM_Help         and `kvt8 --help`: standard output to /dev/null. The objects
//                   each loads are counted from the loader's own report
//                   (LD_DEBUG=files: every object it maps, the loader itself not).
//
// Counters: medians in milliseconds, kvt8 / peer ratios, object counts. The
// figures move with the machine's load: run it on a quiet machine.
//
//   build/bench/bench_terminal_start_up
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/reader_on_pty.h"
#include "support/reader_screens.h"
#include "support/spawn_environment.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kStarts = 50;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Libraries, the loader and the vdso mapped by `pid` now.
int MappedObjects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  std::string line;
  while (std::getline(maps, line)) {
    const auto path = line.find('/');
    const std::string name =
        path == std::string::npos ? line.substr(line.rfind(' ') + 1) : line.substr(path);
    if (name.find(".so") != std::string::npos || name == "[vdso]") objects.insert(name);
  }
  return static_cast<int>(objects.size());
}

// The reader's first frame as a file for the peer to draw.
std::string FirstFrameFile() {
  const kvt8::screen::TextScreen first = kvt8::bench::ScriptedScreens().front();
  const std::string path = "/tmp/kvt8_bench_first_frame_" + std::to_string(::getpid());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(first.bytes.data()),
             static_cast<std::streamsize>(first.bytes.size()));
  return path;
}

struct Start {
  double first_frame_ms = 0;
  int objects_later = 0;
};

// One start on a pty: until the first frame has come and no byte for 50 ms.
Start StartOnce(const kvt8::testing::PtyProgram& program, bool answers_question, bool look_later) {
  bool answered = !answers_question;
  bool frame_begun = false;
  Start start;
  Clock::time_point last_frame_byte{};
  kvt8::testing::PtyProcess process(program, [&](std::string_view) {
    if (!answered) return;  // the question: answered below
    frame_begun = true;
    last_frame_byte = Clock::now();
  });
  if (!answered) {
    process.WaitFor([&] { return process.BytesRead() > 0; }, milliseconds(5000));
    answered = true;
    process.Send(kvt8::bench::kDeviceAttributesAnswer);
  }
  process.WaitFor([&] { return frame_begun; }, milliseconds(5000));
  process.WaitQuiet(milliseconds(50), milliseconds(5000));
  start.first_frame_ms = Ms(last_frame_byte - process.Started());
  if (look_later) {
    process.WaitQuiet(milliseconds(1000), milliseconds(1000));
    start.objects_later = MappedObjects(process.Pid());
  }
  return start;
}

// The objects loaded before the first frame: a start with the loader's report on
// the terminal, counted up to the frame's first escape sequence after the answer
// (the report holds none), and the loader and the vdso, which it does not report.
int ObjectsBeforeFirstFrame(kvt8::testing::PtyProgram program, bool answers_question) {
  program.environment.emplace_back("LD_DEBUG", "files");
  std::string before_answer, after_answer;
  bool answered = !answers_question;
  kvt8::testing::PtyProcess process(program, [&](std::string_view bytes) {
    (answered ? after_answer : before_answer).append(bytes);
  });
  if (!answered) {
    // The question ends the reader's first output; the loader's report comes before.
    process.WaitFor([&] { return before_answer.find("\x1b[c") != std::string::npos; },
                    milliseconds(5000));
    answered = true;
    process.Send(kvt8::bench::kDeviceAttributesAnswer);
  }
  process.WaitFor([&] { return after_answer.find('\x1b') != std::string::npos; },
                  milliseconds(5000));
  process.WaitQuiet(milliseconds(50), milliseconds(5000));
  const std::string before_frame =
      before_answer + after_answer.substr(0, after_answer.find('\x1b'));
  int objects = 2;
  for (std::size_t at = 0; (at = before_frame.find("generating link map", at)) != std::string::npos;
       ++at)
    ++objects;
  return objects;
}

void BM_FirstFrame(benchmark::State& state) {
  const std::string frame = FirstFrameFile();
  kvt8::testing::PtyProgram reader =
      kvt8::bench::ReaderProgram({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/null"}});
  kvt8::testing::PtyProgram peer = kvt8::bench::ReaderProgram();
  peer.argv = {KVT8_BINARY_DIR "/bench/bench_peer_ncurses_screen", frame};
  std::vector<double> reader_ms, peer_ms;
  for (auto _ : state) {
    for (int i = 0; i < kStarts; ++i) {
      const Start reader_start = StartOnce(reader, true, i == 0);
      if (i == 0) state.counters["kvt8_objects_a_second_later"] = reader_start.objects_later;
      reader_ms.push_back(reader_start.first_frame_ms);
      peer_ms.push_back(StartOnce(peer, false, false).first_frame_ms);
    }
  }
  std::remove(frame.c_str());
  state.counters["kvt8_ms"] = Median(reader_ms);
  state.counters["ncurses_ms"] = Median(peer_ms);
  state.counters["ratio"] = Median(reader_ms) / Median(peer_ms);
  state.counters["kvt8_objects"] = ObjectsBeforeFirstFrame(reader, true);
  state.counters["ncurses_objects"] = ObjectsBeforeFirstFrame(peer, false);
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Runs `argv` to its end, standard output to /dev/null, with `environment` added;
// milliseconds from the fork to its exit.
double RunToExit(const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment = {}) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  kvt8::bench::SpawnEnvironment env(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const Clock::time_point started = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.Get()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = Ms(Clock::now() - started);
  posix_spawn_file_actions_destroy(&actions);
  return ms;
}

// The objects the loader maps for `argv` (LD_DEBUG=files), the loader not counted.
int LoadedObjects(const std::vector<std::string>& argv) {
  const std::string log = "/tmp/kvt8_bench_ld_" + std::to_string(::getpid());
  RunToExit(argv, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log});
  int objects = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
    const std::string name = entry.path().string();
    if (name.rfind(log, 0) != 0) continue;
    std::ifstream in(name);
    std::string line;
    while (std::getline(in, line)) {
      if (line.find("generating link map") != std::string::npos) ++objects;
    }
    std::filesystem::remove(entry.path());
  }
  return objects;
}

void AgainstPeer(benchmark::State& state, const std::vector<std::string>& reader,
                 const std::vector<std::string>& peer) {
  std::vector<double> reader_ms, peer_ms;
  for (auto _ : state) {
    for (int i = 0; i < kStarts; ++i) {
      reader_ms.push_back(RunToExit(reader));
      peer_ms.push_back(RunToExit(peer));
    }
  }
  state.counters["kvt8_ms"] = Median(reader_ms);
  state.counters["peer_ms"] = Median(peer_ms);
  state.counters["ratio"] = Median(reader_ms) / Median(peer_ms);
  state.counters["kvt8_objects"] = LoadedObjects(reader);
  state.counters["peer_objects"] = LoadedObjects(peer);
}

void BM_Version(benchmark::State& state) {
  AgainstPeer(state, {KVT8_BINARY_DIR "/kvt8", "--version"}, {"/usr/bin/tput", "-V"});
}
BENCHMARK(BM_Version)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_Help(benchmark::State& state) {
  AgainstPeer(state, {KVT8_BINARY_DIR "/kvt8", "--help"}, {"/usr/bin/tput", "-V"});
}
BENCHMARK(BM_Help)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
