#include "frontends/web/model/held_song.h"

#include <gtest/gtest.h>

#include "music/fake_music_player.h"
#include "support/headless_host.h"

namespace kvt8::web {
namespace {

using std::chrono::milliseconds;

// Counts the program's sleeps.
struct CountingWaitsHost final : testing::HeadlessHost {
  bool WaitForInput(platform::ScanCodeSink& sink,
                    std::optional<platform::Nanoseconds> deadline) override {
    ++waits;
    return HeadlessHost::WaitForInput(sink, deadline);
  }
  int waits = 0;
};

// The song's timer vector, as the background music hooks it.
struct AdvancingTick final : platform::TickHandler {
  explicit AdvancingTick(music::MusicPlayer& player) : player_(player) {}
  void OnTimerTick() override { player_.AdvancePlayer(); }
  music::MusicPlayer& player_;
};

TEST(HeldSong, TheMenuSleepsUntilAKeyWhileHeldAndTheSongStartsFromItsBeginning) {
  CountingWaitsHost host;
  platform::Pc pc(host);
  music::FakeMusicPlayer card(true);
  HeldSong song(card, pc);
  AdvancingTick tick(song);
  pc.LoadTimerCount(17045);  // the song's 70 Hz
  pc.SetTickVector(&tick);

  // A second in the menu before any gesture: one sleep, and the ticks counted.
  host.QueueKeyPress(0x50, true, milliseconds(1000));
  pc.ReadKey();
  EXPECT_EQ(host.waits, 1);
  EXPECT_EQ(pc.TickCount(), 70u);
  EXPECT_EQ(card.advances, 0);

  // Heard from now: the ticks that fell due while held do not reach the card...
  host.AdvanceClock(milliseconds(110));
  song.Release();
  EXPECT_FALSE(song.Held());
  EXPECT_EQ(card.advances, 0);
  // ...and every later one does, on time.
  host.waits = 0;
  host.QueueKeyPress(0x50, true, milliseconds(500));
  pc.ReadKey();
  EXPECT_GE(host.waits, 35);
  EXPECT_EQ(card.advances, static_cast<int>(pc.TickCount()) - 77);
  EXPECT_GE(card.advances, 35);
}

}  // namespace
}  // namespace kvt8::web
