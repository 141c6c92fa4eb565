// The silent audio output keeps the stream's pace on the host's clock from each
// Start, whenever that comes (the music switched back on), and asks for nothing
// while closed.
#include "frontends/kit/silent_audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/headless_host.h"

namespace kvt8::kit {
namespace {

using platform::Nanoseconds;
using std::chrono::milliseconds;

// Notes when each buffer asked for is heard.
class HeardTimes final : public music::AudioSource {
 public:
  Nanoseconds Now() override { return Nanoseconds(0); }
  void RenderAudio(std::int16_t*, std::size_t frames,
                   std::optional<Nanoseconds> first_frame_heard_at) override {
    EXPECT_EQ(frames, SilentAudioOutput::kBufferFrames);
    heard.push_back(first_frame_heard_at.value_or(Nanoseconds(-1)));
  }
  void OutputStalled() override { ADD_FAILURE() << "a silent output never stalls"; }

  std::vector<Nanoseconds> heard;
};

TEST(SilentAudioOutput, AsksABufferPerBufferOfFramesFromEachStart) {
  constexpr std::uint32_t kRate = 48'000;  // 1,024 frames: 21,333,333 ns
  const Nanoseconds buffer(21'333'333);
  kvt8::testing::HeadlessHost host;
  SilentAudioOutput output(host);
  HeardTimes source;
  ASSERT_TRUE(output.Open(kRate, source));
  EXPECT_FALSE(output.NextBufferDue().has_value()) << "not started";

  host.AdvanceClock(milliseconds(5000));  // the music switched on late
  output.Start();
  const Nanoseconds start = host.Now();
  EXPECT_EQ(output.NextBufferDue(), start);
  output.PlayDue(start);
  // Three buffers later, and 75 of them (1.6 s of frames, exactly) after that.
  output.PlayDue(start + 3 * buffer);
  output.PlayDue(start + milliseconds(1600));
  ASSERT_EQ(source.heard.size(), 76u);
  EXPECT_EQ(source.heard.front(), start + buffer) << "each heard one buffer after it is asked";
  EXPECT_EQ(source.heard[3], start + Nanoseconds(85'333'333));  // 4,096 frames
  // Counted in frames from Start, not added up buffer by buffer (25 ns short by now).
  EXPECT_EQ(source.heard.back(), start + milliseconds(1600) + buffer);
  EXPECT_EQ(output.NextBufferDue(), start + milliseconds(1600) + buffer);

  output.Close();
  output.PlayDue(start + milliseconds(5000));
  EXPECT_EQ(source.heard.size(), 76u);
  EXPECT_FALSE(output.NextBufferDue().has_value());
}

}  // namespace
}  // namespace kvt8::kit
