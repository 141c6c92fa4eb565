// The six player operations on the built-in song, against a chip that records
// every register write.
#include "music/adplug_music_player.h"

#include <gtest/gtest.h>

#include "data/shipped_data.h"
#include "music/recording_opl.h"

namespace kvt8::music {
namespace {

// The level register of each voice's carrier. The voices lie in groups of three, and a voice's
// modulator is 3 below its carrier: voice 3 has 0x4B and 0x48.
constexpr int kCarrierLevel[kVoices] = {0x43, 0x44, 0x45, 0x4B, 0x4C, 0x4D, 0x53, 0x54, 0x55};

class PlayerTest : public ::testing::Test {
 protected:
  // The same song serves as both modules, so subsongs of either can be compared write for write.
  PlayerTest() { player_.InitPlayer(Song(), Song()); }
  static std::span<const std::uint8_t> Song() { return data::Shipped().song_module; }

  void Advance(int ticks) {
    for (int i = 0; i < ticks; ++i) player_.AdvancePlayer();
  }
  bool AnyKeyOn() const {
    for (int v = 0; v < kVoices; ++v) {
      if (chip_.KeyOn(v)) return true;
    }
    return false;
  }

  // Must be declared before player_, which is constructed from it.
  RecordingOpl chip_;
  AdplugMusicPlayer player_{chip_};
};

TEST_F(PlayerTest, IdleUntilASubsongStarts) {
  EXPECT_FALSE(player_.Playing());
  chip_.writes.clear();
  Advance(100);
  EXPECT_TRUE(chip_.writes.empty());
}

TEST_F(PlayerTest, StartSubsongPlaysFromTheBeginning) {
  player_.StartSubsong(0);
  EXPECT_TRUE(player_.Playing());
  Advance(20);
  EXPECT_TRUE(AnyKeyOn());
  // Starting again rewinds: the first ticks write exactly what they wrote before.
  player_.StartSubsong(0);
  // Cleared after the start, so that only the writes of the ticks are compared. The two restarts
  // come at different points of the song, 20 and 50 ticks in, and a position carried over would
  // make the lists differ.
  chip_.writes.clear();
  Advance(50);
  const auto first = chip_.writes;
  player_.StartSubsong(0);
  chip_.writes.clear();
  Advance(50);
  EXPECT_EQ(chip_.writes, first);
}

TEST_F(PlayerTest, NumbersFromTheSubsongCountSelectTheSecondModule) {
  // One subsong per module: 1 is the second module's first.
  player_.StartSubsong(1);
  chip_.writes.clear();
  Advance(50);
  const auto second = chip_.writes;
  player_.StartSubsong(0);
  chip_.writes.clear();
  Advance(50);
  EXPECT_EQ(chip_.writes, second);
  // Two empty lists would also be equal; this rules that out.
  EXPECT_FALSE(second.empty());
}

TEST_F(PlayerTest, ResetSilencesEveryVoiceAndGoesIdle) {
  player_.StartSubsong(0);
  Advance(200);
  player_.ResetPlayer();
  EXPECT_FALSE(AnyKeyOn());
  for (int v = 0; v < kVoices; ++v) {
    // The low 6 bits are the level, where 0x3F is the quietest; the mask drops the key-scale bits
    // above them. The modulator, 3 below, must be turned down too.
    EXPECT_EQ(chip_.registers[static_cast<std::size_t>(kCarrierLevel[v])] & 0x3F, 0x3F)
        << "voice " << v;
    EXPECT_EQ(chip_.registers[static_cast<std::size_t>(kCarrierLevel[v] - 3)] & 0x3F, 0x3F)
        << "voice " << v;
  }
  chip_.writes.clear();
  Advance(100);
  EXPECT_TRUE(chip_.writes.empty());
}

TEST_F(PlayerTest, AttenuationIsHeardFromTheNextTickOnAndResetClearsIt) {
  player_.StartSubsong(0);
  Advance(200);
  const auto carrier = static_cast<std::size_t>(kCarrierLevel[2]);  // the bass, always busy
  player_.SetPlayerAttenuation(0, 0xFF, 0);                         // only the low 6 bits count: 63
  // Read after the call but before a tick: the new attenuation must not have reached the chip yet,
  // so this is still the song's own level.
  const std::uint8_t before = chip_.registers[carrier];
  Advance(1);
  EXPECT_EQ(chip_.registers[carrier] & 0x3F, 0x3F);
  EXPECT_NE(before & 0x3F, 0x3F);

  player_.SetPlayerAttenuation(0, 0, 0);
  Advance(1);
  // The whole byte is compared, so the key-scale bits have to come back as well.
  EXPECT_EQ(chip_.registers[carrier], before);

  player_.SetPlayerAttenuation(0, 63, 0);
  // Without the reset's clearing, the 63 set just above would still hold the carrier at 0x3F. The
  // 200 ticks after the restart lead to the same point of the song as the first 200, which makes
  // the bytes comparable.
  player_.ResetPlayer();
  player_.StartSubsong(0);
  Advance(200);
  EXPECT_EQ(chip_.registers[carrier], before);
}

TEST_F(PlayerTest, SplitAttenuationLeavesTheLowVoicesAlone) {
  player_.StartSubsong(0);
  Advance(200);
  const auto bass = static_cast<std::size_t>(kCarrierLevel[2]);
  const std::uint8_t bass_before = chip_.registers[bass];
  player_.SetPlayerAttenuation(0, 63, 3);  // voices 3 to 8 only
  Advance(1);
  EXPECT_EQ(chip_.registers[bass], bass_before);
  // Voice 3 is the first one the split includes, so together with voice 2 it pins the boundary.
  EXPECT_EQ(chip_.registers[static_cast<std::size_t>(kCarrierLevel[3])] & 0x3F, 0x3F);
}

TEST(PlayerModules, AModuleAdPlugRefusesLeavesThePlayerSilent) {
  RecordingOpl chip;
  AdplugMusicPlayer player(chip);
  // Three bytes and 197 zeros, not a module. StartSubsong is still called on it and has to cope
  // with there being nothing to play.
  const std::uint8_t junk[200] = {1, 2, 3};
  player.InitPlayer(junk, junk);
  player.StartSubsong(0);
  chip.writes.clear();
  for (int i = 0; i < 10; ++i) player.AdvancePlayer();
  EXPECT_TRUE(chip.writes.empty());
}

}  // namespace
}  // namespace kvt8::music
