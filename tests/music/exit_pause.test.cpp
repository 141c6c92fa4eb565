// The exit pause follows the music's timer: 65 ticks at the song's rate while it
// plays, at the standard rate once M has switched it off. The real program on the
// headless PC (virtual clock), with the AdPlug player on a recording chip, and
// the reader's sound card on the kit's silent audio output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "frontends/kit/silent_audio_output.h"
#include "music/adplug_music_player.h"
#include "music/recording_opl.h"
#include "music/streamed_sound_card.h"
#include "platform/pc_keys.h"
#include "support/headless_host.h"
#include "support/program_script.h"

namespace kvt8::music {
namespace {

using platform::scan::kAlt;
using platform::scan::kM;
using platform::scan::kX;
constexpr double kInputHz = 1193180.0;

struct PauseCase {
  bool switch_off_first;
  double period_clocks;
};

class ExitPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(ExitPause, LastsSixtyFiveTicksOfTheTimer) {
  const PauseCase c = GetParam();
  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  RecordingOpl chip;
  AdplugMusicPlayer player(chip);
  frame::Program program(pc, data::Shipped(), player);
  if (c.switch_off_first) host.QueueKeyPress(kM);
  host.QueueBytes({kAlt, kX, kX | 0x80, kAlt | 0x80}, std::chrono::milliseconds(500));
  const int exit_code = testing::RunToEnd(program);
  EXPECT_EQ(exit_code, 0);
  const double pause_s = std::chrono::duration<double>(host.LastModeSetAt()).count() - 0.5;
  EXPECT_GE(pause_s, 64 * c.period_clocks / kInputHz);
  EXPECT_LE(pause_s, 65 * c.period_clocks / kInputHz + 1e-6);
  // The music was stopped on the way out: every voice keyed off.
  for (int v = 0; v < kVoices; ++v) EXPECT_FALSE(chip.KeyOn(v)) << "voice " << v;
  EXPECT_EQ(pc.TimerDivisor(), 65536u);
}

INSTANTIATE_TEST_SUITE_P(MusicOnAndOff, ExitPause,
                         ::testing::Values(PauseCase{false, 17045.0},   // about 0.93 s
                                           PauseCase{true, 65536.0}));  // about 3.57 s

// A headless host whose waits let the kit's silent audio output play, on the
// host's virtual clock and its one thread.
class HostWithAudio final : public kvt8::testing::HeadlessHost {
 public:
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override {
    std::optional<platform::Nanoseconds> until = deadline;
    if (const auto due = output.NextBufferDue()) until = until ? std::min(*until, *due) : *due;
    const bool got = HeadlessHost::WaitForInput(sink, until);
    output.PlayDue(Now());
    return got;
  }

  kit::SilentAudioOutput output{*this};
};

// Alt-X at moments spread over one callback and one tick period: the pause, from
// the key to the screen being handed back, lasts 64 to 65 of the song's periods
// (to within one frame, where each tick is heard) wherever the key falls.
class ExitPauseOnTheStream : public ::testing::TestWithParam<int> {};

TEST_P(ExitPauseOnTheStream, LastsSixtyFourToSixtyFivePeriodsOfTheSong) {
  constexpr std::uint32_t kRate = StreamedSoundCard::kRateHz;
  HostWithAudio host;
  platform::Pc pc(host);
  StreamedSoundCard card(pc, host.output);
  frame::Program program(pc, data::Shipped(), card);
  const auto key_at = std::chrono::milliseconds(500) + std::chrono::microseconds(GetParam() * 1370);
  host.QueueBytes({kAlt, kX, kX | 0x80, kAlt | 0x80}, key_at);
  EXPECT_THROW(program.Run(), platform::ProgramTerminated);
  ASSERT_GT(card.Stream().Clock().FramesPlayed(), 48000u) << "the song did not drive the timer";
  const double pause_s = std::chrono::duration<double>(host.LastModeSetAt() - key_at).count();
  constexpr double kPeriod = 17045.0 / kInputHz;
  EXPECT_GE(pause_s, 64 * kPeriod - 1.0 / kRate);
  EXPECT_LE(pause_s, 65 * kPeriod + 1.0 / kRate);
}

INSTANTIATE_TEST_SUITE_P(KeyPhases, ExitPauseOnTheStream, ::testing::Range(0, 16));

}  // namespace
}  // namespace kvt8::music
