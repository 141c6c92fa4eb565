// kvt8 with its music on a real sound server: PulseAudio, and PipeWire through its
// PulseAudio server, each started by the test as a private daemon with a null
// sink. A server that cannot start skips its test, saying why.
//
// The song's ticks drive the exit pause: from Alt-X reaching the reader to the
// screen being handed back, 64 to 65 periods of the song's timer (17,045 input
// clocks of 1,193,180 Hz). Measured from outside (the key written to the
// terminal, the alternate screen left), to a couple of milliseconds for the way
// in and out, which a pace of ticks 2 % slow (as on these servers once), a clock
// that slips during the pause, or a tick lost where the timer changes hands
// between the wall clock and the stream, would break. Once the song is under way
// (five pauses: their median), and at moments from the start on: before the
// stream's first buffer (a PulseAudio null sink plays a new stream two seconds
// late; the wall clock keeps the song's time meanwhile), as it comes, and after.
// A single run may be longer: a daemon starved of the CPU by a busy machine lets
// its sink run dry, and the song (and with it the timer) waits until it is fed
// again. The benchmark bench_music_tick_wall_clock (BM_ExitPauseSoundServer) holds
// the 50-run figures.
//
// And nothing the server does holds the reader: with its sink suspended or the
// server stopped (SIGSTOP), the reader ends within a second of the credits, by
// Alt-X or by SIGTERM; M, off and on, with the server stopped leaves the menu
// answering at once; and a server that never answers (stopped from the start, or
// a socket that accepts and says nothing) neither delays the menu nor the end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/private_sound_server.h"
#include "support/pty_terminal.h"
#include "support/reader_program.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using testing::PrivateSoundServer;
using testing::PtyTerminal;
using testing::SoundServerKind;

constexpr double kPeriodS = 17045.0 / 1193180.0;
constexpr int kRuns = 5;
// A PulseAudio null sink takes about two seconds to play the first buffer of a
// new stream; the settled pauses come after that.
constexpr milliseconds kSettle{3000};
// How soon the menu must be there, whatever the sound server does.
constexpr milliseconds kMenuPatience{500};

constexpr int kAnsiRed = 1;

// The main menu's highlight bar on row `row` (columns 2 to 23, on red).
bool BarOn(PtyTerminal& t, int row) {
  for (int column = 2; column <= 23; ++column) {
    if (t.Screen().At(row, column).background_index != kAnsiRed) return false;
  }
  return t.Screen().AltScreen();
}

testing::PtyProgram ReaderWithSound(const std::vector<std::pair<std::string, std::string>>& sound) {
  testing::PtyProgram program = testing::ReaderProgram();
  for (const auto& variable : sound) program.environment.push_back(variable);
  if (*KVT8_LSAN_OPTIONS != '\0')
    program.environment.push_back({"LSAN_OPTIONS", KVT8_LSAN_OPTIONS});
  return program;
}

// Alt-X, then the pause until the screen is handed back, in seconds; negative,
// with the failure noted, if it was not; the reader must end with 0.
double TimedExit(PtyTerminal& t) {
  const auto keyed = Clock::now();
  t.Send("\x1bx");  // Alt-X
  if (!t.WaitFor([&] { return !t.Screen().AltScreen(); }, milliseconds(5000))) {
    ADD_FAILURE() << "the screen was not handed back";
    return -1;
  }
  const double pause_s = std::chrono::duration<double>(Clock::now() - keyed).count();
  const auto status = t.WaitExit(milliseconds(10'000));
  EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  return pause_s;
}

// One run: the reader started on the server, Alt-X `key_after` its start.
double ExitPause(const PrivateSoundServer& server, milliseconds key_after) {
  const auto started = Clock::now();
  PtyTerminal t(ReaderWithSound(server.ClientEnvironment()));
  if (!t.WaitFor([&] { return BarOn(t, 1); }, milliseconds(10'000))) {
    ADD_FAILURE() << "the reader did not show its menu";
    return -1;
  }
  t.WaitFor([] { return false; },
            std::chrono::duration_cast<milliseconds>(started + key_after - Clock::now()));
  return TimedExit(t);
}

std::string ServerName(const ::testing::TestParamInfo<SoundServerKind>& test) {
  return testing::SoundServerName(test.param);
}

class MusicOnASoundServer : public ::testing::TestWithParam<SoundServerKind> {};

TEST_P(MusicOnASoundServer, ExitPauseLastsSixtyFourToSixtyFivePeriods) {
  const PrivateSoundServer server(GetParam());
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  std::vector<double> pauses;
  for (int run = 0; run < kRuns; ++run) {
    const double pause_s = ExitPause(server, kSettle);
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

TEST_P(MusicOnASoundServer, ExitPauseLastsSixtyFourToSixtyFivePeriodsFromTheStart) {
  const PrivateSoundServer server(GetParam());
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  // A few milliseconds apart from one moment to the next, so the keys fall at
  // different points of a tick's period.
  for (const int key_ms : {300, 603, 1006, 1509, 2512}) {
    const double pause_s = ExitPause(server, milliseconds(key_ms));
    ASSERT_GT(pause_s, 0) << "Alt-X at " << key_ms << " ms";
    EXPECT_GE(pause_s, 64 * kPeriodS - 0.002) << "Alt-X at " << key_ms << " ms";
    EXPECT_LE(pause_s, 65 * kPeriodS + 0.005) << "Alt-X at " << key_ms << " ms";
  }
}

// With the music playing, the server is stopped or its sink suspended; then the
// reader is told to end. It hands the terminal back, prints the credits and ends
// within a second, with 0 after Alt-X and by the signal after SIGTERM.
enum class Trouble { kSinkSuspended, kServerStopped };
enum class Ending { kAltX, kSigterm };

using TroubleCase = std::tuple<SoundServerKind, Trouble, Ending>;

std::string TroubleName(const ::testing::TestParamInfo<TroubleCase>& test) {
  const auto [kind, trouble, ending] = test.param;
  return std::string(testing::SoundServerName(kind)) +
         (trouble == Trouble::kSinkSuspended ? "SinkSuspended" : "ServerStopped") +
         (ending == Ending::kAltX ? "AltX" : "Sigterm");
}

class TheEndOnASoundServer : public ::testing::TestWithParam<TroubleCase> {};

TEST_P(TheEndOnASoundServer, IsNotHeldByTheServer) {
  const auto [kind, trouble, ending] = GetParam();
  const PrivateSoundServer server(kind);
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  PtyTerminal t(ReaderWithSound(server.ClientEnvironment()));
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, milliseconds(10'000)));
  t.WaitFor([] { return false; }, kSettle);  // the song under way
  if (trouble == Trouble::kSinkSuspended) {
    ASSERT_TRUE(server.SuspendSink(true));
  } else {
    server.Freeze();
  }
  t.WaitFor([] { return false; }, milliseconds(300));
  std::optional<int> status;
  if (ending == Ending::kSigterm) {
    ::kill(t.Pid(), SIGTERM);
    status = t.WaitExit(milliseconds(1000));
    server.Thaw();
    ASSERT_TRUE(status.has_value()) << "SIGTERM did not end it";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "status " << *status;
  } else {
    t.Send("\x1bx");
    ASSERT_TRUE(t.WaitFor([&] { return !t.Screen().AltScreen(); }, milliseconds(10'000)));
    const auto handed_back = Clock::now();
    status = t.WaitExit(milliseconds(3000));
    const auto ended_after = Clock::now() - handed_back;
    server.Thaw();
    ASSERT_TRUE(status.has_value()) << "the server held the end";
    EXPECT_LE(ended_after, milliseconds(1000));
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    t.Drain();
    EXPECT_NE(t.Output().rfind("Quorvel"), std::string::npos) << "no credits";
  }
  EXPECT_FALSE(t.Screen().AltScreen());
}

// With the server stopped, M switches the music off and on again (the first
// output let go, another asked for of a server that will not answer): the menu
// keeps answering, Down moving the bar at once after each.
TEST_P(MusicOnASoundServer, MusicKeysDoNotWaitForAStoppedServer) {
  const PrivateSoundServer server(GetParam());
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  PtyTerminal t(ReaderWithSound(server.ClientEnvironment()));
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, milliseconds(10'000)));
  t.WaitFor([] { return false; }, kSettle);
  server.Freeze();
  int row = 1;
  for (const char* step : {"off", "on", "off", "on"}) {
    t.Send("m");
    const auto keyed = Clock::now();
    t.Send("\x1b[B");  // Down
    const bool moved = t.WaitFor([&] { return BarOn(t, row + 1); }, milliseconds(2000));
    const auto took = Clock::now() - keyed;
    ASSERT_TRUE(moved) << "M " << step << ": the bar did not move";
    EXPECT_LE(took, milliseconds(100)) << "M " << step;
    ++row;
  }
  server.Thaw();
  EXPECT_GT(TimedExit(t), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, MusicOnASoundServer,
                         ::testing::Values(SoundServerKind::kPulseAudio,
                                           SoundServerKind::kPipeWire),
                         ServerName);

INSTANTIATE_TEST_SUITE_P(
    Servers, TheEndOnASoundServer,
    ::testing::Combine(::testing::Values(SoundServerKind::kPulseAudio, SoundServerKind::kPipeWire),
                       ::testing::Values(Trouble::kSinkSuspended, Trouble::kServerStopped),
                       ::testing::Values(Ending::kAltX, Ending::kSigterm)),
    TroubleName);

// A socket that takes the connection and never says a word, as a server that
// hangs: the reader's menu comes at once, and Alt-X ends it. (The output counts
// as none after two seconds; the pause is then the standard timer's.)
TEST(ASoundServerThatNeverAnswers, HoldsNeitherTheMenuNorTheEnd) {
  const std::string path = ::testing::TempDir() + "kvt8_mute_server_" + std::to_string(::getpid());
  std::remove(path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);  // the kernel takes the connections; nobody answers
  const auto started = Clock::now();
  PtyTerminal t(ReaderWithSound({{"PULSE_SERVER", "unix:" + path}}));
  ASSERT_TRUE(t.WaitFor([&] { return BarOn(t, 1); }, milliseconds(10'000)));
  EXPECT_LE(Clock::now() - started, kMenuPatience) << "the menu waited for the server";
  const double pause_s = TimedExit(t);
  EXPECT_GT(pause_s, 0);
  ::close(listener);
  std::remove(path.c_str());
}

// A server stopped before the reader starts: the same.
TEST_P(MusicOnASoundServer, AServerStoppedFromTheStartHoldsNeitherTheMenuNorTheEnd) {
  const PrivateSoundServer server(GetParam());
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  server.Freeze();
  const auto started = Clock::now();
  PtyTerminal t(ReaderWithSound(server.ClientEnvironment()));
  const bool shown = t.WaitFor([&] { return BarOn(t, 1); }, milliseconds(10'000));
  const auto took = Clock::now() - started;
  const double pause_s = shown ? TimedExit(t) : -1;
  server.Thaw();
  ASSERT_TRUE(shown);
  EXPECT_LE(took, kMenuPatience) << "the menu waited for the server";
  EXPECT_GT(pause_s, 0);
}

}  // namespace
}  // namespace kvt8
