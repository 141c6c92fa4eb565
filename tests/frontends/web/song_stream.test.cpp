// The page's song stream against the native reader's song: the same samples as the
// offline render (which ticks the player as the native stream does), however the
// audio thread cuts its buffers, and the first tick on the frame the timer's phase
// puts it on.
#include "frontends/web/model/song_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/shipped_data.h"
#include "music/offline_render.h"

namespace kvt8::web {
namespace {

constexpr std::uint32_t kRate = 48'000;
constexpr std::uint64_t kInputHz = platform::TimerChip::kInputClockHz;

std::uint32_t SongDivisor() {
  return static_cast<std::uint32_t>(kInputHz / data::Shipped().song_module[0x08]);
}

struct RenderCase {
  std::size_t buffer_frames;
  std::uint8_t attenuation;
};

class SongStreamRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(SongStreamRender, IsTheOfflineRenderSampleForSample) {
  const RenderCase c = GetParam();
  music::OfflineRenderOptions options;
  options.seconds = 8.0;
  options.attenuation = c.attenuation;
  const std::vector<std::int16_t> expected =
      music::RenderSongOffline(data::Shipped().song_module, options);

  SongStream stream(kRate);
  const auto song = data::Shipped().song_module;
  stream.InitPlayer(song, song);
  stream.StartSubsong(0);
  stream.SetPlayerAttenuation(0, c.attenuation, 0);
  // The offline render starts a whole period before its first tick.
  stream.Drive(SongDivisor(), SongDivisor());
  std::vector<std::int16_t> got(expected.size());
  const std::size_t frames = got.size() / 2;
  for (std::size_t done = 0; done < frames; done += c.buffer_frames) {
    stream.Render(got.data() + 2 * done, std::min(c.buffer_frames, frames - done));
  }
  ASSERT_EQ(got, expected);
  EXPECT_EQ(stream.FramesDriven(), frames);
  EXPECT_EQ(stream.TicksDriven(), static_cast<std::uint64_t>(8 * 70));
}

INSTANTIATE_TEST_SUITE_P(Buffers, SongStreamRender,
                         ::testing::Values(RenderCase{128, 0}, RenderCase{1, 0}, RenderCase{37, 20},
                                           RenderCase{4096, 0}, RenderCase{480, 63}));

TEST(SongStream, CoastsInSilenceAndTicksFirstWhereTheTimersPhaseSays) {
  SongStream stream(kRate);
  const auto song = data::Shipped().song_module;
  stream.InitPlayer(song, song);
  stream.StartSubsong(0);
  stream.Drive(SongDivisor(), SongDivisor());
  std::vector<std::int16_t> buffer(2 * 9600);
  stream.Render(buffer.data(), 9600);  // 0.2 s: the song sounds
  ASSERT_NE(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));

  stream.Coast();
  stream.Render(buffer.data(), 9600);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), static_cast<long>(buffer.size()));
  EXPECT_FALSE(stream.Driving());

  // Handed over 1,000 clocks before a period ends: the first tick is heard from
  // the first frame at or after that moment, 41 frames in (1,000 x 48,000 /
  // 1,193,180 = 40.2), and the next a whole period later; the counts start again.
  stream.Drive(SongDivisor(), 1000);
  EXPECT_EQ(stream.FramesDriven(), 0u);
  stream.Render(buffer.data(), 40);
  EXPECT_EQ(stream.TicksDriven(), 0u);
  stream.Render(buffer.data(), 1);
  EXPECT_EQ(stream.TicksDriven(), 1u);
  EXPECT_EQ(stream.LastTickFrame(), 41u);
  stream.Render(buffer.data(), 1000);
  EXPECT_EQ(stream.TicksDriven(), 2u);
  EXPECT_EQ(stream.LastTickFrame(), (1000 + SongDivisor()) * kRate / kInputHz + 1);
}

}  // namespace
}  // namespace kvt8::web
