// Ticks on the audio stream's sample clock: each tick lands on the first frame at
// or after its exact moment, whatever the buffer sizes, and without drift.
#include "music/stream_tick_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/headless_host.h"

namespace kvt8::music {
namespace {

constexpr std::uint64_t kInputHz = platform::TimerChip::kInputClockHz;
constexpr std::uint64_t kDivisor = 17045;

// Counts the frames rendered and fills them with a marker.
struct CountingSource final : FrameSource {
  void Render(std::int16_t* stereo, std::size_t frames) override {
    for (std::size_t i = 0; i < 2 * frames; ++i) stereo[i] = 1;
    rendered += frames;
  }
  std::uint64_t rendered = 0;
};

// Notes the frame position of every tick.
struct TickLog final : platform::TickHandler {
  void OnTimerTick() override { positions.push_back(source->rendered); }
  CountingSource* source = nullptr;
  std::vector<std::uint64_t> positions;
};

struct BufferCase {
  std::uint32_t rate_hz;
  std::size_t buffer_frames;
};

class StreamTicks : public ::testing::TestWithParam<BufferCase> {};

TEST_P(StreamTicks, EveryTickOnTheFirstFrameAtOrAfterItsMoment) {
  const BufferCase c = GetParam();
  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  CountingSource source;
  TickLog log;
  log.source = &source;
  StreamTickDriver driver(pc, source, c.rate_hz);
  {
    auto cli = pc.DisableInterrupts();
    pc.LoadTimerCount(static_cast<std::uint16_t>(kDivisor));
    pc.SetTickVector(&log);
    pc.SetExternalTickSource(true);
    driver.SetDriving(true);
  }
  // Ten minutes of audio.
  const std::uint64_t total_frames = 600ull * c.rate_hz;
  std::vector<std::int16_t> buffer(2 * c.buffer_frames);
  std::uint64_t ticks = 0;
  for (std::uint64_t done = 0; done < total_frames; done += c.buffer_frames) {
    ticks += driver.Fill(buffer.data(), c.buffer_frames);
  }
  EXPECT_EQ(ticks, log.positions.size());
  ASSERT_GT(log.positions.size(), 600u * 70u - 2);
  for (std::size_t k = 0; k < log.positions.size(); ++k) {
    // Tick k+1 ends at input clock (k+1) x divisor; its frame is that moment
    // rounded up onto the frame grid.
    const std::uint64_t clock = (k + 1) * kDivisor;
    const std::uint64_t expected = (clock * c.rate_hz + kInputHz - 1) / kInputHz;
    ASSERT_EQ(log.positions[k], expected) << "tick " << k + 1;
  }
  EXPECT_EQ(pc.TickCount(), log.positions.size());
}

INSTANTIATE_TEST_SUITE_P(Buffers, StreamTicks,
                         ::testing::Values(BufferCase{48000, 1024}, BufferCase{48000, 1},
                                           BufferCase{48000, 37}, BufferCase{44100, 4096},
                                           BufferCase{22050, 700}));

// Callbacks of 1,024 frames at 48 kHz, each a little late by a varying amount as a
// scheduler makes them, each buffer heard one buffer after its callback. The
// program must see tick k exactly when its frame is heard: not a nanosecond
// before, none lost, none twice, whenever it looks.
TEST(StreamTicksOnTheHostClock, EachTickIsSeenWhenItsFrameIsHeard) {
  constexpr std::uint32_t kRate = 48000;
  constexpr std::size_t kFrames = 1024;
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  const auto frames_to_ns = [](std::uint64_t frames) {
    return static_cast<std::int64_t>(frames / kRate) * kNanosPerSecond +
           static_cast<std::int64_t>(frames % kRate) * kNanosPerSecond / kRate;
  };
  const std::int64_t latency_ns = frames_to_ns(kFrames);
  constexpr int kCallbacks = 470;  // ten seconds
  std::vector<std::int64_t> callback_ns(kCallbacks);
  for (int i = 0; i < kCallbacks; ++i) {
    const std::int64_t lateness = (i * 7919) % 3000 * 1000;  // 0 to 3 ms
    callback_ns[static_cast<std::size_t>(i)] = 5'000'000 + frames_to_ns(i * kFrames) + lateness;
  }
  // Tick k (from 1) is heard from frame ceil(k x divisor x rate / input clock): in
  // the callback whose buffer ends at or after that frame.
  std::vector<std::int64_t> due_ns;
  for (std::uint64_t k = 1;; ++k) {
    const std::uint64_t frame = (k * kDivisor * kRate + kInputHz - 1) / kInputHz;
    const std::uint64_t callback = (frame + kFrames - 1) / kFrames - 1;
    if (callback >= kCallbacks) break;
    due_ns.push_back(callback_ns[callback] + latency_ns + frames_to_ns(frame - callback * kFrames));
  }

  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  CountingSource source;
  TickLog log;
  log.source = &source;
  StreamTickDriver driver(pc, source, kRate);
  {
    auto cli = pc.DisableInterrupts();
    pc.LoadTimerCount(static_cast<std::uint16_t>(kDivisor));
    pc.SetTickVector(&log);
    pc.SetExternalTickSource(true);
    driver.SetDriving(true);
  }
  const std::uint32_t start = pc.TickCount();
  auto look_at = [&](std::int64_t at_ns) {
    host.AdvanceClock(platform::Nanoseconds(at_ns) - host.Now());
    const auto heard = std::upper_bound(due_ns.begin(), due_ns.end(), at_ns) - due_ns.begin();
    return static_cast<std::int64_t>(pc.TickCount() - start) == heard;
  };
  std::vector<std::int16_t> buffer(2 * kFrames);
  std::size_t next_due = 0;
  for (int i = 0; i < kCallbacks; ++i) {
    const std::int64_t now = callback_ns[static_cast<std::size_t>(i)];
    // Every moment a tick falls due before this callback: just before and at it.
    for (; next_due < due_ns.size() && due_ns[next_due] < now; ++next_due) {
      ASSERT_TRUE(look_at(due_ns[next_due] - 1)) << "tick " << next_due + 1 << " seen early";
      ASSERT_TRUE(look_at(due_ns[next_due])) << "tick " << next_due + 1 << " not seen when heard";
    }
    ASSERT_TRUE(look_at(now));
    driver.Fill(buffer.data(), kFrames, platform::Nanoseconds(now + latency_ns));
    ASSERT_TRUE(look_at(now)) << "callback " << i << " showed its ticks at once";
  }
  // The player's ticks still ran on their exact frames, at the callback.
  ASSERT_GE(log.positions.size(), due_ns.size());
  // Switching back to the wall clock loses none of the ticks still held: each is
  // still shown when it is heard, the last at the end of the last buffer, where the
  // wall clock carries on.
  pc.SetExternalTickSource(false);
  EXPECT_LT(pc.TickCount() - start, log.positions.size()) << "held ticks shown early";
  const std::int64_t last_heard_ns = callback_ns.back() + latency_ns + frames_to_ns(kFrames);
  host.AdvanceClock(platform::Nanoseconds(last_heard_ns) - host.Now());
  EXPECT_EQ(pc.TickCount() - start, log.positions.size());
}

TEST(StreamTicksOff, SilenceAndNoTicksWhileNotDriving) {
  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  CountingSource source;
  StreamTickDriver driver(pc, source, 48000);
  pc.SetExternalTickSource(true);
  std::vector<std::int16_t> buffer(2 * 512, 7);
  EXPECT_EQ(driver.Fill(buffer.data(), 512), 0u);
  EXPECT_EQ(source.rendered, 0u);
  for (const std::int16_t s : buffer) ASSERT_EQ(s, 0);
  EXPECT_EQ(pc.TickCount(), 0u);
}

TEST(SampleClock, FramesUntilIsTheFirstFrameThatReachesTheClocks) {
  SampleClock clock(48000);
  // One frame is 24.857 input clocks at 48 kHz.
  EXPECT_EQ(clock.FramesUntil(1), 1u);
  EXPECT_EQ(clock.FramesUntil(24), 1u);
  EXPECT_EQ(clock.FramesUntil(25), 2u);
  EXPECT_EQ(clock.Advance(1), 24u);
  EXPECT_EQ(clock.Advance(1), 25u);  // 49.71 -> 49
  // A whole second is exact, whatever the steps.
  for (int i = 0; i < 47998; ++i) clock.Advance(1);
  EXPECT_EQ(clock.FramesPlayed(), 48000u);
  EXPECT_EQ(clock.Advance(0), 0u);
  EXPECT_EQ(clock.FramesUntil(kInputHz), 48000u);
}

}  // namespace
}  // namespace kvt8::music
