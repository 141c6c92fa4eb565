// The headless host's bounds: a program that loops instead of waiting for its keys
// is stopped with a message naming the bound, and one that waits is left alone.
#include "support/headless_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/pc.h"
#include "platform/pc_keys.h"

namespace kvt8::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The message of the RunawaySession that `run` throws, or "" if it returns.
template <typename Run>
std::string RunawayMessage(Run run) {
  try {
    run();
  } catch (const RunawaySession& stopped) {
    return stopped.what();
  }
  return "";
}

TEST(HeadlessHostBounds, AProgramThatRedrawsWithoutWaitingForKeysIsStoppedAtTheFrameBound) {
  HeadlessHost host(RunawayBounds{.frames_without_input = 100, .waited = std::chrono::hours(1)});
  platform::Pc pc(host);
  int frames = 0;
  const std::string why = RunawayMessage([&] {
    for (;; ++frames) pc.WaitRetrace();
  });
  // The first retrace wait ends at once, with no frame to wait for.
  EXPECT_EQ(frames, 101);
  EXPECT_NE(why.find("100 frames without a keyboard byte"), std::string::npos) << why;
  // Caught and carried on, the loop is stopped again at once.
  EXPECT_THROW(pc.WaitRetrace(), RunawaySession);
}

TEST(HeadlessHostBounds, AProgramThatNeverEndsIsStoppedAtTheBoundOfVirtualTime) {
  // A key now and then keeps the frame count down; the waits still add up.
  HeadlessHost host(RunawayBounds{.frames_without_input = 100, .waited = std::chrono::minutes(1)});
  platform::Pc pc(host);
  for (int i = 0; i < 100; ++i) host.QueueKeyPress(platform::scan::kDown, false, seconds(1));
  const std::string why = RunawayMessage([&] {
    for (;;) pc.WaitForKeyboardByte();
  });
  EXPECT_NE(why.find("1 minutes of virtual time"), std::string::npos) << why;
  EXPECT_GE(host.Now(), seconds(60));
  EXPECT_LE(host.Now(), seconds(61));
}

TEST(HeadlessHostBounds, AProgramThatWaitsForEachKeyIsLeftAlone) {
  // Exactly the bound between keys (99 redraws and the wait for the key), and the
  // clock moved on by the test itself.
  HeadlessHost host(RunawayBounds{.frames_without_input = 100, .waited = std::chrono::minutes(1)});
  platform::Pc pc(host);
  host.AdvanceClock(std::chrono::hours(2));
  const std::string why = RunawayMessage([&] {
    for (int key = 0; key < 5; ++key) {
      for (int frame = 0; frame < 99; ++frame) pc.WaitRetrace();
      host.QueueKeyPress(platform::scan::kDown, false, milliseconds(1));
      pc.WaitForKeyboardByte();
    }
  });
  EXPECT_EQ(why, "");
}

}  // namespace
}  // namespace kvt8::testing
