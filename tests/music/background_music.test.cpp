// The program's side of the music on the headless PC (virtual clock) with a fake
// player: what each operation calls, the timer it leaves, and the edge cases of
// the keys.
#include "music/background_music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "data/shipped_data.h"
#include "music/fake_music_player.h"
#include "support/headless_host.h"

namespace kvt8::music {
namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

struct OtherTick final : platform::TickHandler {
  void OnTimerTick() override { ++ticks; }
  int ticks = 0;
};

std::vector<std::uint8_t> ModuleWithRate(std::uint8_t rate) {
  std::vector<std::uint8_t> module(data::Shipped().song_module.begin(),
                                   data::Shipped().song_module.end());
  module[0x08] = rate;
  return module;
}

class BackgroundMusicTest : public ::testing::Test {
 protected:
  explicit BackgroundMusicTest(bool card = true, std::uint8_t rate = 70)
      : song_(ModuleWithRate(rate)), player_(card), music_(pc_, player_, song_) {
    pc_.SetTickVector(&start_vector_);
    music_.SaveTickVector();
    player_.interrupt_lock = pc_.DisableInterrupts().mutex();
  }

  // Lets `ms` of virtual time pass and brings the timer up to date.
  void Pass(int ms) {
    host_.AdvanceClock(milliseconds(ms));
    pc_.TickCount();
  }

  kvt8::testing::HeadlessHost host_;
  platform::Pc pc_{host_};
  OtherTick start_vector_;
  std::vector<std::uint8_t> song_;
  FakeMusicPlayer player_;
  BackgroundMusic music_;
};

TEST_F(BackgroundMusicTest, StartPreparesThePlayerSetsTheSongRateAndStartsSubsong0) {
  music_.StartMusic();
  EXPECT_EQ(player_.calls, (Calls{"detect", "init", "start 0"}));
  EXPECT_EQ(pc_.TimerDivisor(), 17045u);
  EXPECT_NE(pc_.TickVector(), &start_vector_);
  // About 70 ticks a second reach the player, none the vector that was there.
  Pass(1000);
  EXPECT_EQ(player_.advances, 70);
  EXPECT_EQ(start_vector_.ticks, 0);
}

TEST_F(BackgroundMusicTest, StopSilencesAndPutsTheStartUpTimerBack) {
  music_.StartMusic();
  pc_.SetTickVector(nullptr);  // whatever the vector held meanwhile
  player_.calls.clear();
  music_.StopMusic();
  // The stop the exit makes keeps the output: the program ends right after.
  EXPECT_EQ(player_.calls, (Calls{"reset"}));
  EXPECT_EQ(pc_.TimerDivisor(), 65536u);
  EXPECT_EQ(pc_.TickVector(), &start_vector_);
  const int advances = player_.advances;
  Pass(1000);
  EXPECT_EQ(player_.advances, advances);
  EXPECT_EQ(start_vector_.ticks, 18);  // the standard 18.2 Hz
}

TEST_F(BackgroundMusicTest, ToggleFlipsTheWishAndRestartsFromTheBeginningAtFullVolume) {
  music_.SetMusicOn(true);
  music_.StartMusic();
  for (int i = 0; i < 40; ++i) music_.MusicQuieter();
  EXPECT_EQ(music_.Attenuation(), 40);
  player_.calls.clear();
  music_.ToggleMusic();
  EXPECT_FALSE(music_.MusicOn());
  // Switched off, the card may let its output go, with interrupts enabled.
  EXPECT_EQ(player_.calls, (Calls{"reset", "release"}));
  EXPECT_EQ(music_.Attenuation(), 40);  // stopping keeps it
  music_.ToggleMusic();
  EXPECT_TRUE(music_.MusicOn());
  // The card is asked again, so it can open what it let go.
  EXPECT_EQ(player_.calls, (Calls{"reset", "release", "detect", "init", "start 0"}));
  EXPECT_EQ(music_.Attenuation(), 0);
}

TEST_F(BackgroundMusicTest, AttenuationStepsWithinItsRangeAndCallsThePlayerOnlyOnAChange) {
  music_.StartMusic();
  player_.calls.clear();
  music_.MusicLouder();  // already 0
  EXPECT_TRUE(player_.calls.empty());
  music_.MusicQuieter();
  EXPECT_EQ(player_.calls, (Calls{"attenuate 0 1 0"}));
  for (int i = 0; i < 70; ++i) music_.MusicQuieter();
  EXPECT_EQ(music_.Attenuation(), 63);
  EXPECT_EQ(player_.calls.size(), 63u);  // one call per step, none past 63
  EXPECT_EQ(player_.calls.back(), "attenuate 0 63 0");
  music_.MusicLouder();
  EXPECT_EQ(player_.calls.back(), "attenuate 0 62 0");
}

TEST_F(BackgroundMusicTest, KeysStepAttenuationWhileTheMusicIsOffAndTheNextStartClearsIt) {
  music_.SetMusicOn(true);
  music_.StartMusic();
  music_.ToggleMusic();
  player_.calls.clear();
  music_.MusicQuieter();
  music_.MusicQuieter();
  EXPECT_EQ(music_.Attenuation(), 2);
  EXPECT_EQ(player_.calls, (Calls{"attenuate 0 1 0", "attenuate 0 2 0"}));
  music_.ToggleMusic();
  EXPECT_EQ(music_.Attenuation(), 0);
}

TEST_F(BackgroundMusicTest, ExitWhileOffStopsASecondTimeWithoutHarm) {
  music_.SetMusicOn(true);
  music_.StartMusic();
  music_.ToggleMusic();  // off: the first stop
  music_.StopMusic();    // the exit sequence's
  EXPECT_EQ(pc_.TimerDivisor(), 65536u);
  EXPECT_EQ(pc_.TickVector(), &start_vector_);
  EXPECT_EQ(std::count(player_.calls.begin(), player_.calls.end(), "reset"), 2);
}

class NoCardTest : public BackgroundMusicTest {
 protected:
  NoCardTest() : BackgroundMusicTest(false) {}
};

TEST_F(NoCardTest, StartChangesNothingAndTheKeysStillAct) {
  music_.StartMusic();
  EXPECT_EQ(player_.calls, (Calls{"detect"}));
  EXPECT_EQ(pc_.TimerDivisor(), 65536u);
  EXPECT_EQ(pc_.TickVector(), &start_vector_);
  music_.MusicQuieter();
  EXPECT_EQ(music_.Attenuation(), 1);
  music_.StopMusic();
  EXPECT_EQ(pc_.TickVector(), &start_vector_);
}

// Rates the timer cannot be set to: the quotient would not fit 16 bits, or 0.
class UnusableRateTest : public BackgroundMusicTest, public ::testing::WithParamInterface<int> {
 protected:
  UnusableRateTest() : BackgroundMusicTest(true, static_cast<std::uint8_t>(GetParam())) {}
};

TEST_P(UnusableRateTest, StartsNothingAndLetsTheCardGo) {
  music_.StartMusic();
  EXPECT_EQ(player_.calls, (Calls{"detect", "release"}));
  EXPECT_EQ(pc_.TimerDivisor(), 65536u);
  EXPECT_EQ(pc_.TickVector(), &start_vector_);
}

INSTANTIATE_TEST_SUITE_P(Rates, UnusableRateTest, ::testing::Values(0, 1, 18));

TEST(TimerDivisor, ForRates) {
  EXPECT_EQ(BackgroundMusic::DivisorForRate(70), 17045);
  EXPECT_EQ(BackgroundMusic::DivisorForRate(19), 62798);
  EXPECT_EQ(BackgroundMusic::DivisorForRate(255), 4679);
  EXPECT_EQ(BackgroundMusic::DivisorForRate(18), 0);
  EXPECT_EQ(BackgroundMusic::DivisorForRate(0), 0);
}

}  // namespace
}  // namespace kvt8::music

namespace kvt8::music {
namespace {

TEST(BackgroundMusicLifetime, EndingWhileTheSongPlaysPutsTheTimerBack) {
  kvt8::testing::HeadlessHost host;
  platform::Pc pc(host);
  OtherTick start_vector;
  pc.SetTickVector(&start_vector);
  const std::vector<std::uint8_t> song = ModuleWithRate(70);
  FakeMusicPlayer player(true);
  {
    BackgroundMusic music(pc, player, song);
    music.SaveTickVector();
    music.StartMusic();
    ASSERT_EQ(pc.TimerDivisor(), 17045u);
  }  // gone without StopMusic, as when a signal ends the program
  EXPECT_EQ(pc.TickVector(), &start_vector);
  EXPECT_EQ(pc.TimerDivisor(), 65536u);
  EXPECT_EQ(player.calls.back(), "reset");
  // Stopped music is left alone: nothing more is called.
  const std::size_t calls = player.calls.size();
  {
    BackgroundMusic music(pc, player, song);
    music.SaveTickVector();
  }
  EXPECT_EQ(player.calls.size(), calls);
}

}  // namespace
}  // namespace kvt8::music
