// The exit pause follows the music's timer: 65 ticks at the song's rate while it
// plays, at the standard rate once M has switched it off. The real program on the
// headless PC (virtual clock), with the AdPlug player on a recording chip.
#include <gtest/gtest.h>

#include <chrono>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "music/adplug_music_player.h"
#include "music/recording_opl.h"
#include "platform/headless_host.h"

namespace kvt8::music {
namespace {

constexpr std::uint8_t kAlt = 0x38, kX = 0x2D, kM = 0x32;
constexpr double kInputHz = 1193180.0;

struct PauseCase {
  bool switch_off_first;
  double period_clocks;
};

class ExitPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(ExitPause, LastsSixtyFiveTicksOfTheTimer) {
  const PauseCase c = GetParam();
  platform::HeadlessHost host;
  platform::Pc pc(host);
  RecordingOpl chip;
  AdplugMusicPlayer player(chip);
  frame::Program program(pc, data::Shipped(), player);
  if (c.switch_off_first) host.QueueKeyPress(kM);
  host.QueueBytes({kAlt, kX, kX | 0x80, kAlt | 0x80}, std::chrono::milliseconds(500));
  int exit_code = -1;
  try {
    program.Run();
  } catch (const platform::ProgramTerminated& end) {
    exit_code = end.exit_code;
  }
  EXPECT_EQ(exit_code, 0);
  const double pause_s = std::chrono::duration<double>(host.LastModeSetAt()).count() - 0.5;
  EXPECT_GE(pause_s, 64 * c.period_clocks / kInputHz);
  EXPECT_LE(pause_s, 65 * c.period_clocks / kInputHz + 1e-6);
  // The music was stopped on the way out: every voice keyed off.
  for (int v = 0; v < kVoices; ++v) EXPECT_FALSE(chip.KeyOn(v)) << "voice " << v;
  EXPECT_EQ(pc.TimerDivisor(), 65536u);
}

INSTANTIATE_TEST_SUITE_P(MusicOnAndOff, ExitPause,
                         ::testing::Values(PauseCase{false, 17045.0},    // about 0.93 s
                                           PauseCase{true, 65536.0}));  // about 3.57 s

}  // namespace
}  // namespace kvt8::music
