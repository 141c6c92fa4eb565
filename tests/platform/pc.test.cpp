#include "platform/pc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/headless_host.h"

namespace kvt8::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::HeadlessHost;
using testing::ScriptExhausted;

struct CountingTick final : TickHandler {
  void OnTimerTick() override { ++ticks; }
  int ticks = 0;
};

TEST(PcTimer, StandardRateAndSongRateOnTheVirtualClock) {
  HeadlessHost host;
  Pc pc(host);
  host.AdvanceClock(seconds(10));
  // 1,193,180 / 65,536 Hz: 182 ticks in 10 s.
  EXPECT_EQ(pc.TickCount(), 182u);

  CountingTick hook;
  pc.LoadTimerCount(17045);  // about 70.002 Hz
  pc.SetTickVector(&hook);
  // Ten minutes, with the count read every second as a busy program would.
  for (int s = 0; s < 600; ++s) {
    host.AdvanceClock(seconds(1));
    pc.TickCount();
  }
  // 600 s * 1,193,180 / 17,045 = 42,001.06 ticks: no drift.
  EXPECT_EQ(pc.TickCount(), 182u + 42001u);
  EXPECT_EQ(hook.ticks, 42001);

  pc.LoadTimerCount(0);
  pc.SetTickVector(nullptr);
  host.AdvanceClock(seconds(10));
  EXPECT_EQ(pc.TickCount(), 182u + 42001u + 182u);
  EXPECT_EQ(hook.ticks, 42001);
}

TEST(PcTimer, TickCountReturnsToZeroAtMidnight) {
  HeadlessHost host;
  Pc pc(host);
  pc.SetTickCount(kTicksPerDay - 2);
  host.AdvanceClock(milliseconds(56 * 3));  // three standard ticks of 54.9 ms
  EXPECT_EQ(pc.TickCount(), 1u);
}

TEST(PcTimer, WaitForTickWakesForEachTickOfAHookedTimer) {
  HeadlessHost host;
  Pc pc(host);
  CountingTick hook;
  pc.LoadTimerCount(17045);
  pc.SetTickVector(&hook);
  for (int i = 0; i < 70; ++i) pc.WaitForTickChange(pc.TickCount());
  EXPECT_EQ(hook.ticks, 70);
  // 70 periods of 17,045 input clocks, within one period.
  EXPECT_NEAR(std::chrono::duration<double>(host.Now()).count(), 70 * 17045.0 / 1193180.0,
              17045.0 / 1193180.0);
}

// Counts the waits, to tell a program that sleeps until its key from one woken by
// every tick.
struct CountingWaitsHost final : HeadlessHost {
  bool WaitForInput(ScanCodeSink& sink, std::optional<Nanoseconds> deadline) override {
    ++waits;
    return HeadlessHost::WaitForInput(sink, deadline);
  }
  int waits = 0;
};

TEST(PcTimer, AVectorThatNeedNotBeOnTimeWakesNoWaitAndMissesNoTick) {
  CountingWaitsHost host;
  Pc pc(host);
  CountingTick hook;
  pc.LoadTimerCount(17045);
  pc.SetTickVector(&hook);
  pc.SetTickVectorPunctual(false);
  // Half a second in the menu: one sleep until the key, and the 35 ticks run after it.
  host.QueueKeyPress(0x1C, false, milliseconds(500));
  pc.ReadKey();
  EXPECT_EQ(host.waits, 1);
  EXPECT_EQ(hook.ticks, 35);
  EXPECT_EQ(pc.TickCount(), 35u);

  // A wait for the count still ends at the next tick's own moment.
  pc.WaitForTickChange(pc.TickCount());
  EXPECT_EQ(pc.TickCount(), 36u);
  EXPECT_NEAR(std::chrono::duration<double>(host.Now()).count(), 36 * 17045.0 / 1193180.0, 1e-6);

  // Switching back runs the ticks owed before it returns; then every tick wakes.
  host.AdvanceClock(milliseconds(110));
  pc.SetTickVectorPunctual(true);
  EXPECT_EQ(hook.ticks, 43);
  host.waits = 0;
  host.QueueKeyPress(0x1C, false, milliseconds(500));
  pc.ReadKey();
  EXPECT_GE(host.waits, 35);
  EXPECT_EQ(hook.ticks, 78);
}

TEST(PcKeyboard, ReadKeyShowsTheScreenThenSleepsUntilAKeyArrives) {
  HeadlessHost host;
  Pc pc(host);
  pc.Screen().WriteCell(0, 'A', 0x1E);
  host.QueueKeyPress(0x1C, false, milliseconds(500));
  EXPECT_EQ(pc.ReadKey(), 0x1C0D);
  EXPECT_EQ(host.Shown().CharacterAt(0, 0), 'A');
  EXPECT_EQ(host.Now(), milliseconds(500));
  // No timer hook and no key: the wait has no deadline at all (the headless host
  // reports that it would sleep forever).
  EXPECT_THROW(pc.ReadKey(), ScriptExhausted);
}

struct RecordingHandler final : KeyInterruptHandler {
  void OnKeyboardByte(std::uint8_t byte) override { bytes.push_back(byte); }
  std::vector<std::uint8_t> bytes;
};

TEST(PcKeyboard, AnInstalledHandlerTakesEveryByteAndTheBiosNone) {
  HeadlessHost host;
  Pc pc(host);
  RecordingHandler handler;
  KeyInterruptHandler* bios = pc.SetKeyboardVector(&handler);
  EXPECT_EQ(bios, &pc.Bios());
  host.QueueKeyPress(0x48, true);
  pc.WaitForKeyboardByte();
  EXPECT_EQ(handler.bytes, (std::vector<std::uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
  EXPECT_EQ(pc.SetKeyboardVector(bios), &handler);
  EXPECT_FALSE(pc.Bios().KeyAvailable());
}

// No retrace to wait for: a redraw waits only for the frame of the one before it.
TEST(PcDisplay, WaitRetraceKeepsRedrawsOneFrameApartAndNoMore) {
  HeadlessHost host;
  Pc pc(host);
  constexpr Nanoseconds kFrame = Host::kDisplayFrame;
  host.AdvanceClock(milliseconds(5));
  pc.WaitRetrace();
  EXPECT_EQ(host.Now(), milliseconds(5)) << "the first redraw waits for nothing";
  pc.WaitRetrace();
  EXPECT_EQ(host.Now(), milliseconds(5) + kFrame) << "the next one waits for the frame's end";
  EXPECT_EQ(kFrame.count(), 14'285'715);  // 1 s / 70, rounded up
  host.AdvanceClock(milliseconds(4));
  pc.WaitRetrace();
  EXPECT_EQ(host.Now(), milliseconds(5) + kFrame * 2)
      << "a redraw within the frame waits for its end";
  host.AdvanceClock(milliseconds(200));
  const Nanoseconds idle = host.Now();
  pc.WaitRetrace();
  EXPECT_EQ(host.Now(), idle) << "after a pause the redraw comes at once";
  host.AdvanceClock(kFrame);
  pc.WaitRetrace();
  EXPECT_EQ(host.Now(), idle + kFrame) << "exactly one frame later is soon enough";
}

TEST(PcDisplay, TheFirstModeSetTakesTheDisplayAndEveryLaterOneHandsItBack) {
  struct HandoverHost final : HeadlessHost {
    void VideoModeSet(DisplayHandover handover) override {
      handovers.push_back(handover);
      HeadlessHost::VideoModeSet(handover);
    }
    std::vector<DisplayHandover> handovers;
  } host;
  Pc pc(host);
  pc.Screen().WriteCell(0, 'A', 0x1E);
  pc.SetCursorShape(0x20, 0x00);
  for (int i = 0; i < 3; ++i) pc.SetVideoMode3();
  EXPECT_EQ(host.handovers,
            (std::vector<DisplayHandover>{DisplayHandover::kTake, DisplayHandover::kHandBack,
                                          DisplayHandover::kHandBack}));
  EXPECT_EQ(pc.Screen()[0], 0x20);
  EXPECT_EQ(pc.Screen()[1], 0x07);
  EXPECT_TRUE(pc.CursorVisible());
}

TEST(PcDos, PrintStringStopsAtTheDollar) {
  HeadlessHost host;
  Pc pc(host);
  const std::uint8_t text[] = {'\r', 'h', 'i', '\n', '\r', '!', '$', 'x'};
  pc.PrintString(text);
  EXPECT_EQ(host.StandardOutput(), (std::vector<std::uint8_t>{'\r', 'h', 'i', '\n', '\r', '!'}));
  EXPECT_THROW(pc.Terminate(0), ProgramTerminated);
}

}  // namespace
}  // namespace kvt8::platform

namespace kvt8::platform {
namespace {

// A host whose wait really sleeps until Wake, for tests with a second thread.
class WakeableHost final : public Host {
 public:
  Nanoseconds Now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
  void Present(const screen::TextScreen&) override {}
  bool WaitForInput(ScanCodeSink&, std::optional<Nanoseconds> deadline) override {
    std::unique_lock lock(mutex_);
    const auto woken = [&] { return woken_; };
    if (deadline) {
      cv_.wait_until(
          lock,
          std::chrono::steady_clock::time_point(
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(*deadline)),
          woken);
    } else {
      cv_.wait(lock, woken);
    }
    woken_ = false;
    return false;
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    cv_.notify_one();
  }
  void WriteStandardOutput(std::span<const std::uint8_t>) override {}

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

TEST(PcTimer, AnExternalSourceWakesAProgramWaitingForTicks) {
  WakeableHost host;
  Pc pc(host);
  CountingTick hook;
  pc.LoadTimerCount(17045);
  pc.SetTickVector(&hook);
  pc.SetExternalTickSource(true);
  std::atomic<bool> stop{false};
  std::thread source([&] {
    // Ticks arrive in bursts, as audio buffers do: 512 samples at 48 kHz.
    while (!stop.load()) {
      pc.RunTimerClocks(1193180 * 512 / 48000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The exit pause's way of waiting: change by change from the last value seen.
  std::uint32_t last = pc.TickCount();
  std::uint32_t elapsed = 0;
  while (elapsed < 65) {
    pc.WaitForTickChange(last);
    const std::uint32_t now = pc.TickCount();
    elapsed += now - last;
    last = now;
  }
  stop.store(true);
  source.join();
  EXPECT_GE(elapsed, 65u);
  EXPECT_EQ(static_cast<std::uint32_t>(hook.ticks), pc.TickCount());
}

TEST(PcTimer, LateExternalClocksAfterSwitchingBackAreIgnored) {
  HeadlessHost host;
  Pc pc(host);
  pc.SetExternalTickSource(true);
  pc.RunTimerClocks(65536 * 3);
  EXPECT_EQ(pc.TickCount(), 3u);
  pc.SetExternalTickSource(false);
  pc.RunTimerClocks(65536 * 10);  // a callback that was already under way
  EXPECT_EQ(pc.TickCount(), 3u);
  host.AdvanceClock(seconds(1));
  EXPECT_EQ(pc.TickCount(), 3u + 18u);
}

TEST(PcTimer, AfterALongStopTheCountCatchesUpButTheVectorSeesOnlyTheLastSecond) {
  HeadlessHost host;
  Pc pc(host);
  CountingTick hook;
  pc.LoadTimerCount(17045);
  pc.SetTickVector(&hook);
  host.AdvanceClock(seconds(3600));
  EXPECT_EQ(pc.TickCount(), 3600ull * 1193180u / 17045u);
  EXPECT_LE(hook.ticks, 71);
  EXPECT_GE(hook.ticks, 69);
}

}  // namespace
}  // namespace kvt8::platform
