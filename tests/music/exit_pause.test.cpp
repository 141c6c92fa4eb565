// The exit pause follows the music's timer: 65 ticks at the song's rate while it
// plays, at the standard rate once M has switched it off. The real program on the
// headless PC (virtual clock), with the AdPlug player on a recording chip, and
// the reader's sound card on the kit's silent audio output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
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

// How a simulated device behaves over time: when it first asks for a buffer, and
// a stretch in which it asks for none (a server that stops serving it), reported
// to the card as a stall some time after it began (a watchdog).
struct DeviceSchedule {
  std::int64_t starts_ns = 0;
  std::int64_t stall_at_ns = -1;  // none
  std::int64_t stall_for_ns = 0;
  std::int64_t stall_reported_after_ns = 0;
};

// An audio device beside a headless host, on its virtual clock and its one
// thread, as the kit's silent output but on a schedule: while the program waits,
// the device asks for a buffer every 1,024 frames, each buffer heard one buffer
// after it was asked for.
class ScheduledOutput final : public AudioOutput {
 public:
  explicit ScheduledOutput(std::size_t buffer_frames, DeviceSchedule schedule = {})
      : frames_(buffer_frames), buffer_(2 * buffer_frames), schedule_(schedule) {}

  bool Open(std::uint32_t frames_per_second, AudioSource& source) override {
    rate_ = frames_per_second;
    source_ = &source;
    return true;
  }
  void Start() override { started_ = true; }
  void Close() override {
    source_ = nullptr;
    started_ = false;
  }

  // When the device next asks for a buffer or is reported stalled, if it plays.
  std::optional<platform::Nanoseconds> NextEvent() const {
    if (!started_) return std::nullopt;
    if (const auto report = PendingReport(); report && *report < CallbackAt(callbacks_))
      return report;
    return CallbackAt(callbacks_);
  }
  // Everything the device has done by `now`.
  void Play(platform::Nanoseconds now) {
    for (;;) {
      if (!started_) return;
      const auto report = PendingReport();
      const platform::Nanoseconds callback = CallbackAt(callbacks_);
      if (report && *report <= now && *report < callback) {
        reported_ = true;
        source_->OutputStalled();
      } else if (callback <= now) {
        source_->RenderAudio(buffer_.data(), frames_, callback + BufferTime());
        ++callbacks_;
      } else {
        return;
      }
    }
  }

 private:
  platform::Nanoseconds BufferTime() const {
    return platform::Nanoseconds(static_cast<std::int64_t>(frames_ * 1'000'000'000 / rate_));
  }
  // The n-th callback: on the device's grid from its start, moved on by the stall
  // for those that would have fallen in or after it.
  platform::Nanoseconds CallbackAt(std::uint64_t n) const {
    std::int64_t at =
        schedule_.starts_ns + static_cast<std::int64_t>(n * frames_ * 1'000'000'000 / rate_);
    if (schedule_.stall_at_ns >= 0 && at >= schedule_.stall_at_ns) at += schedule_.stall_for_ns;
    return platform::Nanoseconds(at);
  }
  std::optional<platform::Nanoseconds> PendingReport() const {
    if (schedule_.stall_at_ns < 0 || reported_ ||
        schedule_.stall_reported_after_ns >= schedule_.stall_for_ns)
      return std::nullopt;
    return platform::Nanoseconds(schedule_.stall_at_ns + schedule_.stall_reported_after_ns);
  }

  std::size_t frames_;
  std::uint32_t rate_ = 1;
  std::vector<std::int16_t> buffer_;
  DeviceSchedule schedule_;
  AudioSource* source_ = nullptr;
  bool started_ = false;
  bool reported_ = false;
  std::uint64_t callbacks_ = 0;
};

// A headless host whose waits let the scheduled device play.
class HostWithScheduledAudio final : public kvt8::testing::HeadlessHost {
 public:
  explicit HostWithScheduledAudio(ScheduledOutput& output) : output_(output) {}

  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override {
    std::optional<platform::Nanoseconds> until = deadline;
    if (const auto event = output_.NextEvent()) until = until ? std::min(*until, *event) : *event;
    const bool got = HeadlessHost::WaitForInput(sink, until);
    output_.Play(Now());
    return got;
  }

 private:
  ScheduledOutput& output_;
};

// Alt-X while the timer changes hands between the wall clock and the stream:
// before the device's first buffer (a PulseAudio null sink takes two seconds to
// play a new stream's first one), as it comes, and across a stall reported by a
// watchdog at once or late (the ticks due meanwhile come when it is reported, and
// the pace is kept). Each pause lasts 64 to 65 of the song's periods, to within
// one frame.
struct HandOverCase {
  const char* name;
  int key_ms;
  DeviceSchedule device;
};

class ExitPauseAcrossHandOvers : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(ExitPauseAcrossHandOvers, LastsSixtyFourToSixtyFivePeriodsOfTheSong) {
  constexpr std::uint32_t kRate = StreamedSoundCard::kRateHz;
  const HandOverCase c = GetParam();
  ScheduledOutput output(1024, c.device);
  HostWithScheduledAudio host(output);
  platform::Pc pc(host);
  StreamedSoundCard card(pc, output);
  frame::Program program(pc, data::Shipped(), card);
  const auto key_at = std::chrono::milliseconds(c.key_ms);
  host.QueueBytes({kAlt, kX, kX | 0x80, kAlt | 0x80}, key_at);
  EXPECT_THROW(program.Run(), platform::ProgramTerminated);
  const double pause_s = std::chrono::duration<double>(host.LastModeSetAt() - key_at).count();
  constexpr double kPeriod = 17045.0 / kInputHz;
  EXPECT_GE(pause_s, 64 * kPeriod - 1.0 / kRate);
  EXPECT_LE(pause_s, 65 * kPeriod + 1.0 / kRate);
}

constexpr std::int64_t kMs = 1'000'000;
INSTANTIATE_TEST_SUITE_P(
    Moments, ExitPauseAcrossHandOvers,
    ::testing::Values(
        // The device's first buffer two seconds after the start.
        HandOverCase{"Key300First2000", 300, {2000 * kMs}},
        HandOverCase{"Key600First2000", 600, {2000 * kMs}},
        HandOverCase{"Key1000First2000", 1000, {2000 * kMs}},
        HandOverCase{"Key1500First2000", 1500, {2000 * kMs}},
        HandOverCase{"Key2500First2000", 2500, {2000 * kMs}},
        HandOverCase{"Key300First50", 300, {50 * kMs}},
        HandOverCase{"Key40First50", 40, {50 * kMs}},
        // A stall in the pause, reported within the buffer held ahead.
        HandOverCase{"StallReportedAtOnce", 1000, {0, 1300 * kMs, 400 * kMs, 15 * kMs}},
        // Reported 200 ms late, the device back before the pause ends.
        HandOverCase{"StallReportedLate", 1000, {0, 1300 * kMs, 300 * kMs, 200 * kMs}},
        // Back just as the pause ends.
        HandOverCase{"BackAsThePauseEnds", 1000, {0, 1500 * kMs, 420 * kMs, 20 * kMs}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kvt8::music
