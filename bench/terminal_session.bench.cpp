// kvt8 on a pty, as a user's terminal would run it: how soon the first complete
// frame is on the terminal, and how many bytes one Down key in the main menu costs.
//
//   build-term/bench/bench_terminal_session
#include <benchmark/benchmark.h>

#include <string>

#include "support/reader_on_pty.h"

namespace {

using kvt8::testing::PtyProcess;
using kvt8::testing::PtyProgram;
using std::chrono::milliseconds;

// The first frame goes out in one burst; the program then sleeps, waiting for a key.
constexpr milliseconds kQuiet{150};

PtyProgram Reader(bool true_colour) {
  if (true_colour) return kvt8::bench::ReaderProgram({{"COLORTERM", "truecolor"}});
  PtyProgram p = kvt8::bench::ReaderProgram();
  p.unset_environment.push_back("COLORTERM");
  return p;
}

// From the fork to the last byte of the first frame (the end of the first burst
// of output, followed by silence).
void StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    PtyProcess reader(Reader(false), [](std::string_view) {});
    kvt8::bench::WaitForFirstFrame(reader, kQuiet);
    const auto elapsed = reader.LastOutputAt() - reader.Started();
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    state.counters["first_frame_bytes"] = static_cast<double>(reader.BytesRead());
  }
}
BENCHMARK(StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Bytes the terminal receives for one Down key in the main menu: the highlight bar
// moving one row down (attributes of two 22-cell bars).
void DownKeyBytes(benchmark::State& state) {
  const bool true_colour = state.range(0) != 0;
  for (auto _ : state) {
    PtyProcess reader(Reader(true_colour), [](std::string_view) {});
    kvt8::bench::WaitForFirstFrame(reader, kQuiet);
    const std::size_t before = reader.BytesRead();
    reader.Send("\x1b[B");
    reader.WaitFor([&] { return reader.BytesRead() > before; }, milliseconds(5000));
    reader.WaitQuiet(kQuiet, milliseconds(5000));
    state.counters["bytes"] = static_cast<double>(reader.BytesRead() - before);
  }
  state.SetLabel(true_colour ? "24-bit colour" : "16 colours");
}
BENCHMARK(DownKeyBytes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
