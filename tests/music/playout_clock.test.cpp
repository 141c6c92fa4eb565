// When a stream's buffers are heard, from callbacks that run late by varying
// amounts: close to the device's own steady clock, whether that clock is exact or
// a little slow, and afresh after a stall.
#include "music/playout_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace kvt8::music {
namespace {

using platform::Nanoseconds;

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = 1024;
constexpr double kBufferNs = 1e9 * kFrames / kRate;
const Nanoseconds kLatency{static_cast<std::int64_t>(kBufferNs)};

struct DeviceCase {
  const char* name;
  double pace;  // the device's frames per nominal frame
};

class PlayoutOfADevice : public ::testing::TestWithParam<DeviceCase> {};

// The callbacks run 0 to 4 ms after the device asked, at random; the times the
// clock gives spread over far less than that around the device's own clock (a
// constant offset aside: the mean lateness, or the lag behind a device that runs
// fast or slow), and are never ahead of it by more than a little.
TEST_P(PlayoutOfADevice, FollowsItsClockNotTheCallbacksJitter) {
  const DeviceCase c = GetParam();
  PlayoutClock clock(kRate, kLatency);
  std::mt19937 random(70);
  std::uniform_real_distribution<double> lateness_ns(0.0, 4e6);
  double least_ms = 1e9, most_ms = -1e9;
  for (int i = 0; i < 2000; ++i) {
    // Buffer i is truly heard at i buffers of the device's clock, plus the latency.
    const double heard_ns = i * kBufferNs / c.pace + kBufferNs;
    const double late_ns = lateness_ns(random);
    const Nanoseconds got =
        clock.Buffer(Nanoseconds(static_cast<std::int64_t>(heard_ns - kBufferNs + late_ns)), kFrames);
    if (i < 200) continue;  // settling
    const double error_ms = (static_cast<double>(got.count()) - heard_ns) / 1e6;
    least_ms = std::min(least_ms, error_ms);
    most_ms = std::max(most_ms, error_ms);
  }
  EXPECT_LT(most_ms - least_ms, 1.5);
  EXPECT_GT(least_ms, -0.5) << "ahead of the device";
  EXPECT_LT(most_ms, 4.5);
}

INSTANTIATE_TEST_SUITE_P(Devices, PlayoutOfADevice,
                         ::testing::Values(DeviceCase{"exact", 1.0}, DeviceCase{"slow", 0.995},
                                           DeviceCase{"fast", 1.005}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PlayoutAfterAStall, StartsAfreshFromTheNextCallback) {
  PlayoutClock clock(kRate, kLatency);
  Nanoseconds at{0};
  for (int i = 0; i < 10; ++i) {
    clock.Buffer(at, kFrames);
    at += kLatency;
  }
  at += std::chrono::milliseconds(300);  // nothing for 300 ms
  EXPECT_EQ(clock.Buffer(at, kFrames), at + kLatency);
  // And a callback far too early (a device restarted) is taken as it is too.
  EXPECT_EQ(clock.Buffer(at + std::chrono::milliseconds(1), kFrames),
            at + std::chrono::milliseconds(1) + kLatency);
}

}  // namespace
}  // namespace kvt8::music
