// The reader's sound card over a scripted audio output, on the headless PC's
// virtual clock: who drives the timer (the stream while a subsong plays and the
// output asks for frames, the wall clock otherwise), when the output is opened and
// let go, and what a stall does.
#include "music/streamed_sound_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/shipped_data.h"
#include "music/background_music.h"
#include "support/headless_host.h"

namespace kvt8::music {
namespace {

using std::chrono::milliseconds;

// An output whose device answers as told and plays only when the test says.
class ScriptedOutput final : public AudioOutput {
 public:
  bool answers = true;
  // Where a device being opened in the background stands.
  DeviceState state = DeviceState::kOpen;
  std::vector<std::string> calls;

  DeviceState State() const override { return state; }

  bool Open(std::uint32_t frames_per_second, AudioSource& source) override {
    calls.push_back("open " + std::to_string(frames_per_second));
    if (!answers) return false;
    source_ = &source;
    return true;
  }
  void Start() override {
    calls.push_back("start");
    started_ = true;
  }
  void Close() override {
    if (source_ == nullptr) return;
    calls.push_back("close");
    source_ = nullptr;
    started_ = false;
  }

  bool Playing() const { return started_; }
  // The device asks for `frames`, with no word on when they are heard: each tick
  // is counted as soon as it runs.
  void Ask(std::size_t frames) {
    std::vector<std::int16_t> buffer(2 * frames);
    source_->RenderAudio(buffer.data(), frames, std::nullopt);
  }
  void Stall() { source_->OutputStalled(); }

 private:
  AudioSource* source_ = nullptr;
  bool started_ = false;
};

class StreamedSoundCardTest : public ::testing::Test {
 protected:
  // As the program starts it: the song, then MusicOn.
  StreamedSoundCardTest() { music_.SaveTickVector(); }
  void StartUp() {
    music_.StartMusic();
    music_.SetMusicOn(true);
  }

  // Ticks counted while `ms` of virtual time pass with no frames asked for.
  std::uint32_t TicksOverWallClock(int ms) {
    const std::uint32_t before = pc_.TickCount();
    host_.AdvanceClock(milliseconds(ms));
    return pc_.TickCount() - before;
  }
  // Ticks counted while the output plays `frames` frames, no time passing.
  std::uint32_t TicksOverFrames(std::size_t frames) {
    const std::uint32_t before = pc_.TickCount();
    output_.Ask(frames);
    return pc_.TickCount() - before;
  }

  kvt8::testing::HeadlessHost host_;
  platform::Pc pc_{host_};
  ScriptedOutput output_;
  StreamedSoundCard card_{pc_, output_};
  BackgroundMusic music_{pc_, card_, data::Shipped().song_module};
};

TEST_F(StreamedSoundCardTest, WithoutADeviceTheCardDoesNotAnswer) {
  output_.answers = false;
  music_.StartMusic();
  EXPECT_EQ(output_.calls, (std::vector<std::string>{"open 48000"}));
  EXPECT_EQ(pc_.TimerDivisor(), 65536u) << "no card: the timer stays at its standard rate";
}

TEST_F(StreamedSoundCardTest, WhileTheSongPlaysTheStreamDrivesTheTimer) {
  music_.StartMusic();
  EXPECT_EQ(output_.calls, (std::vector<std::string>{"open 48000", "start"}));
  // Until the output asks for its first buffer, the song's ticks come on the wall
  // clock.
  EXPECT_EQ(TicksOverWallClock(1000), 70u);
  // One second of frames: 70 periods of 17,045 input clocks.
  EXPECT_EQ(TicksOverFrames(48000), 70u);
  EXPECT_EQ(TicksOverWallClock(1000), 0u) << "the wall clock does not drive it";
}

TEST_F(StreamedSoundCardTest, SwitchedOffTheOutputIsLetGoAndOpenedAgainForTheSong) {
  StartUp();
  music_.ToggleMusic();  // off
  EXPECT_EQ(output_.calls, (std::vector<std::string>{"open 48000", "start", "close"}));
  EXPECT_FALSE(output_.Playing());
  EXPECT_GE(TicksOverWallClock(1000), 18u) << "the standard rate, on the wall clock";
  music_.ToggleMusic();  // on
  EXPECT_EQ(output_.calls,
            (std::vector<std::string>{"open 48000", "start", "close", "open 48000", "start"}));
  EXPECT_EQ(TicksOverFrames(48000), 70u);
  EXPECT_EQ(TicksOverWallClock(1000), 0u);
}

TEST_F(StreamedSoundCardTest, AStallHandsTheTicksToTheWallClockUntilTheOutputAsksAgain) {
  music_.StartMusic();
  TicksOverFrames(4800);
  output_.Stall();
  output_.Stall();  // told again while it lasts: no harm
  const std::uint32_t on_the_wall_clock = TicksOverWallClock(1000);
  EXPECT_GE(on_the_wall_clock, 69u);
  EXPECT_LE(on_the_wall_clock, 71u);
  // Frames again: the stream has the ticks back, and the wall clock lets go.
  EXPECT_EQ(TicksOverFrames(48000), 70u);
  EXPECT_EQ(TicksOverWallClock(1000), 0u);
  // The stalled output is opened afresh by the next detection, the card kept
  // answering meanwhile.
  EXPECT_TRUE(card_.DetectCard());
}

TEST_F(StreamedSoundCardTest, AStalledOutputIsOpenedAfreshWhenTheMusicStartsAgain) {
  music_.StartMusic();
  output_.Stall();
  music_.StopMusic();
  music_.StartMusic();
  EXPECT_EQ(output_.calls,
            (std::vector<std::string>{"open 48000", "start", "close", "open 48000", "start"}));
  EXPECT_EQ(TicksOverFrames(48000), 70u);
}

TEST_F(StreamedSoundCardTest, TheCardLetsItsOutputGoWhenItEnds) {
  ScriptedOutput output;
  {
    StreamedSoundCard card(pc_, output);
    ASSERT_TRUE(card.DetectCard());
  }
  EXPECT_EQ(output.calls, (std::vector<std::string>{"open 48000", "start", "close"}));
}

// An output opening in the background: the song's ticks come on the wall clock
// meanwhile. If it answers within two seconds the song goes on; if it fails, or
// is still opening then, the reader goes on as without a card from the next tick:
// the standard rate on the start-up vector (the no-card exit pause), the player
// silent, the music still wished on; M twice asks for a card again.
struct LateAnswerCase {
  const char* name;
  int answer_at_ms;  // when the device's state changes
  AudioOutput::DeviceState answer;
  bool card_kept;
};

class StreamedSoundCardLateAnswer : public StreamedSoundCardTest,
                                    public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(StreamedSoundCardLateAnswer, WithinTwoSecondsOrNotAtAll) {
  const LateAnswerCase c = GetParam();
  output_.state = AudioOutput::DeviceState::kOpening;
  StartUp();
  const int opening_ms = std::min(c.answer_at_ms, 1990);
  EXPECT_EQ(TicksOverWallClock(opening_ms), static_cast<std::uint32_t>(opening_ms * 70 / 1000))
      << "the song's rate while the output opens";
  TicksOverWallClock(c.answer_at_ms - opening_ms);
  output_.state = c.answer;
  const std::uint32_t next_second = TicksOverWallClock(1000);
  if (c.card_kept) {
    EXPECT_EQ(pc_.TimerDivisor(), 17045u);
    EXPECT_NE(pc_.TickVector(), nullptr);
    EXPECT_GE(next_second, 69u);
    return;
  }
  EXPECT_EQ(pc_.TimerDivisor(), 65536u) << "the standard rate, as without a card";
  EXPECT_EQ(pc_.TickVector(), nullptr) << "the start-up vector back";
  EXPECT_LE(next_second, 19u);
  EXPECT_TRUE(music_.MusicOn());
  output_.calls.clear();
  output_.state = AudioOutput::DeviceState::kOpen;
  music_.ToggleMusic();  // off: the output is let go
  music_.ToggleMusic();  // on: asked for again
  EXPECT_EQ(output_.calls, (std::vector<std::string>{"close", "open 48000", "start"}));
  EXPECT_EQ(pc_.TimerDivisor(), 17045u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StreamedSoundCardLateAnswer,
    ::testing::Values(
        LateAnswerCase{"OpenAfter1900ms", 1900, AudioOutput::DeviceState::kOpen, true},
        LateAnswerCase{"FailedAfter300ms", 300, AudioOutput::DeviceState::kFailed, false},
        LateAnswerCase{"FailedAfter1900ms", 1900, AudioOutput::DeviceState::kFailed, false},
        LateAnswerCase{"StillOpeningAfter2100ms", 2100, AudioOutput::DeviceState::kOpening, false},
        LateAnswerCase{"OpenOnlyAfter2100ms", 2100, AudioOutput::DeviceState::kOpen, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace kvt8::music
