// When a stream's buffers are heard, from callbacks that run late by varying
// amounts: close to the device's own steady clock, whether that clock is exact or
// a little slow, whatever pattern a sound server's callbacks follow; one late
// callback is no news, a device that has moved on is followed, and a stall
// starts it afresh.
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
    const Nanoseconds got = clock.Buffer(
        Nanoseconds(static_cast<std::int64_t>(heard_ns - kBufferNs + late_ns)), kFrames);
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

// The callbacks' lateness, in ms, for buffer i: each case's callbacks on a device
// whose buffers are truly heard one buffer after an on-time callback.
struct PatternCase {
  const char* name;
  double (*late_ms)(int i);
  // How far from the device's clock the heard times may be once settled, in ms.
  double least_ms, most_ms;
};

class PlayoutOfAPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PlayoutOfAPattern, StaysOnTheDevicesClock) {
  const PatternCase c = GetParam();
  PlayoutClock clock(kRate, kLatency);
  for (int i = 0; i < 1000; ++i) {
    const double on_time_ns = i * kBufferNs;
    const Nanoseconds got = clock.Buffer(
        Nanoseconds(static_cast<std::int64_t>(on_time_ns + c.late_ms(i) * 1e6)), kFrames);
    if (i < 100) continue;
    const double error_ms = (static_cast<double>(got.count()) - (on_time_ns + kBufferNs)) / 1e6;
    ASSERT_GE(error_ms, c.least_ms) << "buffer " << i;
    ASSERT_LE(error_ms, c.most_ms) << "buffer " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, PlayoutOfAPattern,
    ::testing::Values(
        // A sound server that serves its own block size: eleven callbacks each a
        // little later than the one before, then one that catches up. The
        // callbacks move over 2.2 ms; the heard times keep to a fraction of it.
        PatternCase{"server_blocks", [](int i) { return 0.2 * (i % 12); }, 0.8, 1.4},
        // Now and then one callback is 30 ms late (the scheduler, a busy server)
        // while the device plays on from its buffers: nothing moves.
        PatternCase{"one_late_now_and_then", [](int i) { return i % 50 == 49 ? 30.0 : 0.0; }, -0.01,
                    0.01}),
    [](const auto& test) { return std::string(test.param.name); });

// At buffer 500 the device runs dry and plays on 40 ms later: the first two late
// callbacks are taken as late ones, the third says the device has moved on, and
// from there the clock is on the device's new schedule, at once.
TEST(PlayoutOfADeviceThatMovedOn, FollowsItAfterThreeCallbacks) {
  PlayoutClock clock(kRate, kLatency);
  const auto on_time = [](int i) { return Nanoseconds(static_cast<std::int64_t>(i * kBufferNs)); };
  const Nanoseconds later = std::chrono::milliseconds(40);
  for (int i = 0; i < 500; ++i) clock.Buffer(on_time(i), kFrames);
  for (int i = 500; i < 502; ++i) {
    EXPECT_NEAR(static_cast<double>(clock.Buffer(on_time(i) + later, kFrames).count()),
                static_cast<double>((on_time(i) + kLatency).count()), 1e4)
        << "buffer " << i << " is only late";
  }
  EXPECT_NEAR(static_cast<double>(clock.Buffer(on_time(502) + later, kFrames).count()),
              static_cast<double>((on_time(502) + later + kLatency).count()), 1e4);
  for (int i = 503; i < 600; ++i) {
    EXPECT_NEAR(static_cast<double>(clock.Buffer(on_time(i) + later, kFrames).count()),
                static_cast<double>((on_time(i) + later + kLatency).count()), 1e4)
        << "buffer " << i;
  }
}

}  // namespace
}  // namespace kvt8::music
