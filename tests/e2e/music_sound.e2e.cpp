// kvt8 with sound: the real executable on an emulated terminal, its audio going
// through SDL's disk driver into a file. The song sounds from start-up, 63 presses
// of minus make it faint but not silent, M silences it by closing the output (the
// file stops growing), M again brings the song back at full volume, quick presses
// of M leave it working, and Alt-X still ends it. Started with standard error
// closed, switching the music off leaves the reader working.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/pty_terminal.h"

namespace kvt8 {
namespace {

using std::chrono::milliseconds;
using testing::PtyProgram;
using testing::PtyTerminal;

std::size_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

// RMS of the 16-bit stereo samples between two byte positions of the file.
double RmsBetween(const std::string& path, std::size_t from, std::size_t to) {
  std::ifstream in(path, std::ios::binary);
  from &= ~std::size_t{3};
  to &= ~std::size_t{3};
  if (to <= from) return -1;
  std::vector<char> bytes(to - from);
  in.seekg(static_cast<std::streamoff>(from));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  double sum = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    sum += static_cast<double>(s) * s;
  }
  return std::sqrt(sum / static_cast<double>(bytes.size() / 2));
}

TEST(Kvt8WithSound, PlaysGetsQuieterStopsOnMAndStartsAgain) {
  const std::string audio = "/tmp/kvt8_music_e2e_" + std::to_string(::getpid()) + ".raw";
  PtyProgram p;
  p.argv = {KVT8_EXECUTABLE};
  p.working_directory = KVT8_MAGAZINE_DIR;
  p.environment = {
      {"TERM", "xterm-256color"}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}};
  PtyTerminal t(p);
  auto wait = [&](int ms) { t.WaitFor([] { return false; }, milliseconds(ms)); };
  // The RMS of what the output gets over the next `ms`. Each opening of the output
  // starts the file afresh, so this is read at once.
  auto heard_over = [&](int ms) {
    const std::size_t from = FileSize(audio);
    wait(ms);
    return RmsBetween(audio, from, FileSize(audio));
  };
  // Whether the output stays shut (the file does not grow) over the next `ms`.
  auto shut_over = [&](int ms) {
    const std::size_t from = FileSize(audio);
    wait(ms);
    return FileSize(audio) == from;
  };

  wait(500);  // start-up, and the song under way
  const double loud = heard_over(1500);
  // In small groups: the BIOS keyboard buffer holds 15 keys.
  for (int sent = 0; sent < 63; sent += 9) {
    t.Send(std::string(9, '-'));
    wait(100);
  }
  wait(400);  // the presses have gone through and the old buffers have played
  const double faint = heard_over(1500);
  t.Send("m");
  wait(500);  // the buffers in flight have played
  const bool shut_after_off = shut_over(1000);
  t.Send("m");
  wait(500);
  const double back_on = heard_over(1000);
  t.Send(std::string(8, 'm'));  // off and on again four times, as fast as keys come
  wait(800);
  const double after_churn = heard_over(1000);
  t.Send("m");
  wait(500);
  const bool shut_at_last = shut_over(1000);
  t.Send("\x1bx");  // Alt-X
  const auto status = t.WaitExit(milliseconds(10'000));
  std::remove(audio.c_str());
  ASSERT_TRUE(status.has_value()) << "still running after the exit pause";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

  EXPECT_GT(loud, 1000.0) << "the song should be heard";
  EXPECT_LT(faint, loud / 10) << "63 steps quieter";
  EXPECT_GT(faint, 0.5) << "faint, not silent";
  EXPECT_TRUE(shut_after_off) << "M switches it off: the output is closed";
  EXPECT_GT(back_on, 1000.0) << "M on again: the song at full volume";
  EXPECT_GT(after_churn, 1000.0) << "the song after quick toggles";
  EXPECT_TRUE(shut_at_last) << "M off after the toggles";
}

// Started with standard error closed, the reader's terminal lands on fd 2. M then
// switches the music off, which lets the audio output go; nothing in that may
// touch fd 2, and the reader carries on to its credits.
TEST(Kvt8WithSound, WithStandardErrorClosedMusicOffLeavesTheReaderWorking) {
  const std::string audio =
      "/tmp/kvt8_music_e2e_closed_stderr_" + std::to_string(::getpid()) + ".raw";
  PtyProgram p;
  p.argv = {"/bin/sh", "-c", "exec \"$0\" 2>&-", KVT8_EXECUTABLE};
  p.working_directory = KVT8_MAGAZINE_DIR;
  p.environment = {
      {"TERM", "xterm-256color"}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audio}};
  PtyTerminal t(p);
  ASSERT_TRUE(t.WaitFor(
      [&] { return t.Screen().Text(1, 2, 20).find_first_not_of(' ') != std::string::npos; },
      milliseconds(10'000)))
      << "no menu";
  t.WaitFor([] { return false; }, milliseconds(500));
  // M, and keys while the output is let go (on a thread of its own, beside the
  // reader's reads from its terminal), then M on and off again.
  for (int round = 0; round < 3; ++round) {
    t.Send("m");
    for (int key = 0; key < 100; ++key) {
      t.Send(key % 2 == 0 ? "\x1b[B" : "\x1b[A");
      t.WaitFor([] { return false; }, milliseconds(2));
    }
    t.WaitFor([] { return false; }, milliseconds(300));
    t.Send("m");
    t.WaitFor([] { return false; }, milliseconds(300));
  }
  t.Send("\x1bx");  // Alt-X
  const auto status = t.WaitExit(milliseconds(10'000));
  std::remove(audio.c_str());
  ASSERT_TRUE(status.has_value()) << "still running after the exit pause";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << (WIFSIGNALED(*status) ? "ended by signal " + std::to_string(WTERMSIG(*status))
                               : "exit status");
  t.Drain();
  EXPECT_FALSE(t.Screen().AltScreen()) << "the credits on the normal screen";
}

}  // namespace
}  // namespace kvt8
