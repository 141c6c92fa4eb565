// kvt8 with its music on a real sound server: PulseAudio, and PipeWire through its
// PulseAudio server, each started by the test as a private daemon with a null
// sink. The song's ticks drive the exit pause: from Alt-X reaching the reader to
// the screen being handed back, 64 to 65 periods of the song's timer (17,045 input
// clocks of 1,193,180 Hz). Measured from outside (the key written to the
// terminal, the alternate screen left), five times on each server: their median
// must lie within that, to a couple of milliseconds for the way in and out, which
// a pace of ticks 2 % slow (as on these servers once) or a clock that slips
// during the pause would break. A single run may be longer: a daemon starved of
// the CPU by a busy machine lets its sink run dry, and the song (and with it the
// timer) stops until it is fed again. The benchmark bench_music_tick_wall_clock
// (BM_ExitPauseSoundServer) holds the 50-run figures. A server that cannot start
// skips its test, saying why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/private_sound_server.h"
#include "support/pty_terminal.h"
#include "support/reader_program.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::PrivateSoundServer;
using testing::PtyTerminal;
using testing::SoundServerKind;

constexpr double kPeriodS = 17045.0 / 1193180.0;
constexpr int kRuns = 5;
// A PulseAudio null sink takes about two seconds to play the first buffer of a
// new stream; the keys come after that.
constexpr milliseconds kSettle{3000};

// One run: the reader started on the server, Alt-X once the song is under way;
// the pause in seconds, or a negative number with the failure noted.
double ExitPause(const PrivateSoundServer& server) {
  testing::PtyProgram program = testing::ReaderProgram();
  for (const auto& variable : server.ClientEnvironment()) program.environment.push_back(variable);
  if (*KVT8_LSAN_OPTIONS != '\0')
    program.environment.push_back({"LSAN_OPTIONS", KVT8_LSAN_OPTIONS});
  PtyTerminal t(program);
  const auto menu_shown = [&] {
    return t.Screen().Text(1, 2, 20).find_first_not_of(' ') != std::string::npos;
  };
  if (!t.WaitFor(menu_shown, milliseconds(10'000))) {
    ADD_FAILURE() << "the reader did not show its menu";
    return -1;
  }
  t.WaitFor([] { return false; }, kSettle);
  const auto keyed = std::chrono::steady_clock::now();
  t.Send("\x1bx");  // Alt-X
  if (!t.WaitFor([&] { return !t.Screen().AltScreen(); }, milliseconds(5000))) {
    ADD_FAILURE() << "the screen was not handed back";
    return -1;
  }
  const double pause_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - keyed).count();
  const auto status = t.WaitExit(milliseconds(10'000));
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  return pause_s;
}

class MusicOnASoundServer : public ::testing::TestWithParam<SoundServerKind> {};

TEST_P(MusicOnASoundServer, ExitPauseLastsSixtyFourToSixtyFivePeriods) {
  const PrivateSoundServer server(GetParam());
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  std::vector<double> pauses;
  for (int run = 0; run < kRuns; ++run) {
    const double pause_s = ExitPause(server);
    ASSERT_GT(pause_s, 0) << "run " << run;
    EXPECT_GE(pause_s, 64 * kPeriodS - 0.002) << "run " << run;
    // Not the standard timer's 3.57 s, nor a song whose ticks do not reach the
    // reader.
    EXPECT_LE(pause_s, 65 * kPeriodS + 0.25) << "run " << run;
    pauses.push_back(pause_s);
  }
  std::sort(pauses.begin(), pauses.end());
  const double median_s = pauses[pauses.size() / 2];
  EXPECT_GE(median_s, 64 * kPeriodS - 0.001);
  EXPECT_LE(median_s, 65 * kPeriodS + 0.003) << "the ticks come slower than the song's rate";
}

INSTANTIATE_TEST_SUITE_P(Servers, MusicOnASoundServer,
                         ::testing::Values(SoundServerKind::kPulseAudio,
                                           SoundServerKind::kPipeWire),
                         [](const auto& test) {
                           return std::string(testing::SoundServerName(test.param));
                         });

}  // namespace
}  // namespace kvt8
