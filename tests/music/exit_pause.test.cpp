// The exit pause follows the music's timer: 65 ticks at the song's rate while it
// plays, at the standard rate once M has switched it off. The real program on the
// headless PC (virtual clock), with the AdPlug player on a recording chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "data/shipped_data.h"
#include "frame/program.h"
#include "music/adplug_music_player.h"
#include "music/stream_tick_driver.h"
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

// The song's player on an audio stream, as the sound card runs it: while a subsong
// plays, the stream's callbacks drive the timer.
class StreamedPlayer final : public MusicPlayer, private FrameSource {
 public:
  StreamedPlayer(platform::Pc& pc, std::uint32_t rate_hz) : pc_(pc), player_(chip_), ticks_(pc, *this, rate_hz) {}

  StreamTickDriver& Stream() { return ticks_; }
  bool DetectCard() override { return true; }
  void InitPlayer(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) override {
    Stop();
    player_.InitPlayer(first, second);
  }
  void ResetPlayer() override {
    Stop();
    player_.ResetPlayer();
  }
  void StartSubsong(std::uint16_t subsong) override {
    player_.StartSubsong(subsong);
    pc_.SetExternalTickSource(true);
    ticks_.SetDriving(true);
  }
  void AdvancePlayer() override { player_.AdvancePlayer(); }
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high, std::uint8_t first_high) override {
    player_.SetPlayerAttenuation(low, high, first_high);
  }

 private:
  void Render(std::int16_t* stereo, std::size_t frames) override { std::fill_n(stereo, 2 * frames, 0); }
  void Stop() {
    if (!ticks_.Driving()) return;
    ticks_.SetDriving(false);
    pc_.SetExternalTickSource(false);
  }

  platform::Pc& pc_;
  RecordingOpl chip_;
  AdplugMusicPlayer player_;
  StreamTickDriver ticks_;
};

// A headless host with an audio device beside it: while the program waits, the
// device's callbacks come every buffer on the virtual clock, each buffer heard one
// buffer after its callback.
class HostWithAudio final : public platform::HeadlessHost {
 public:
  HostWithAudio(std::size_t buffer_frames, std::uint32_t rate_hz)
      : frames_(buffer_frames), rate_(rate_hz), buffer_(2 * buffer_frames) {}
  void Attach(StreamTickDriver* stream) { stream_ = stream; }

  bool WaitForInput(platform::ScanCodeSink& sink, std::optional<platform::Nanoseconds> deadline) override {
    const platform::Nanoseconds callback = CallbackAt(callbacks_);
    const bool got = HeadlessHost::WaitForInput(sink, deadline ? std::min(*deadline, callback) : callback);
    while (stream_ != nullptr && Now() >= CallbackAt(callbacks_)) {
      stream_->Fill(buffer_.data(), frames_, CallbackAt(callbacks_) + CallbackAt(1));
      ++callbacks_;
    }
    return got;
  }

 private:
  platform::Nanoseconds CallbackAt(std::uint64_t n) const {
    return platform::Nanoseconds(static_cast<std::int64_t>(n * frames_ * 1'000'000'000 / rate_));
  }

  std::size_t frames_;
  std::uint32_t rate_;
  std::vector<std::int16_t> buffer_;
  StreamTickDriver* stream_ = nullptr;
  std::uint64_t callbacks_ = 0;
};

// Alt-X at moments spread over one callback and one tick period: the pause, from
// the key to the screen being handed back, lasts 64 to 65 of the song's periods
// (to within one frame, where each tick is heard) wherever the key falls.
class ExitPauseOnTheStream : public ::testing::TestWithParam<int> {};

TEST_P(ExitPauseOnTheStream, LastsSixtyFourToSixtyFivePeriodsOfTheSong) {
  constexpr std::uint32_t kRate = 48000;
  HostWithAudio host(1024, kRate);
  platform::Pc pc(host);
  StreamedPlayer player(pc, kRate);
  host.Attach(&player.Stream());
  frame::Program program(pc, data::Shipped(), player);
  const auto key_at = std::chrono::milliseconds(500) + std::chrono::microseconds(GetParam() * 1370);
  host.QueueBytes({kAlt, kX, kX | 0x80, kAlt | 0x80}, key_at);
  EXPECT_THROW(program.Run(), platform::ProgramTerminated);
  ASSERT_GT(player.Stream().Clock().FramesPlayed(), 48000u) << "the song did not drive the timer";
  const double pause_s = std::chrono::duration<double>(host.LastModeSetAt() - key_at).count();
  constexpr double kPeriod = 17045.0 / kInputHz;
  EXPECT_GE(pause_s, 64 * kPeriod - 1.0 / kRate);
  EXPECT_LE(pause_s, 65 * kPeriod + 1.0 / kRate);
}

INSTANTIATE_TEST_SUITE_P(KeyPhases, ExitPauseOnTheStream, ::testing::Range(0, 16));

}  // namespace
}  // namespace kvt8::music
