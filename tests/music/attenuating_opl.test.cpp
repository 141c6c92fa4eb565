// The attenuation rule on the register writes: levels as the player writes them,
// scaled by (64 - attenuation) / 64 on the way to the chip.
#include "music/attenuating_opl.h"

#include <gtest/gtest.h>

#include "music/recording_opl.h"

namespace kvt8::music {
namespace {

struct LevelCase {
  std::uint8_t written;  // KSL/TL as the player writes it
  std::uint8_t attenuation;
  std::uint8_t expected;
};

class AttenuateLevelTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(AttenuateLevelTable, ScalesTheLevelAndKeepsKeyScale) {
  const LevelCase c = GetParam();
  EXPECT_EQ(AttenuateLevel(c.written, c.attenuation), c.expected)
      << "written " << int{c.written} << " at attenuation " << int{c.attenuation};
}

INSTANTIATE_TEST_SUITE_P(Rule, AttenuateLevelTable,
                         ::testing::Values(
                             // 0 leaves every level as written.
                             LevelCase{0x00, 0, 0x00}, LevelCase{0x25, 0, 0x25},
                             LevelCase{0x3F, 0, 0x3F},
                             // Full level 64 halves to 32 at 32: TL 32.
                             LevelCase{0x00, 32, 0x20},
                             // 63 is the quietest, and never silent: level 1 is TL 63 at most.
                             LevelCase{0x00, 63, 0x3F}, LevelCase{0x10, 63, 0x3F},
                             LevelCase{0x3F, 63, 0x3F},
                             // Rounding down: level 44 (TL 20) x 60/64 = 41.25 -> 41 -> TL 23.
                             LevelCase{0x14, 4, 0x17},
                             // level 3 (TL 61) x 40/64 = 1.875 -> 1 -> TL 63.
                             LevelCase{0x3D, 24, 0x3F},
                             // level 1 stays 1 at any attenuation.
                             LevelCase{0x3F, 1, 0x3F},
                             // The key-scale bits ride along untouched.
                             LevelCase{0xC0, 32, 0xE0}, LevelCase{0x80 | 0x14, 4, 0x80 | 0x17}));

class AttenuatingOplTest : public ::testing::Test {
 protected:
  void SetAll(std::uint8_t attenuation) {
    std::array<std::uint8_t, kVoices> per_voice;
    per_voice.fill(attenuation);
    opl_.SetAttenuation(per_voice);
  }

  RecordingOpl chip_;
  AttenuatingOpl opl_{chip_};
};

TEST_F(AttenuatingOplTest, ScalesCarrierAlwaysAndModulatorOnlyWhenAdditive) {
  SetAll(32);
  // Voice 4: modulator at offset 09h, carrier at 0Ch.
  opl_.write(0xC4, 0x0E);  // FM: the modulator only shapes the carrier's tone
  opl_.write(0x49, 0x00);
  opl_.write(0x4C, 0x00);
  EXPECT_EQ(chip_.registers[0x49], 0x00);
  EXPECT_EQ(chip_.registers[0x4C], 0x20);

  // Additive: both are heard, both are scaled; the switch rewrites the modulator.
  opl_.write(0xC4, 0x0F);
  EXPECT_EQ(chip_.registers[0x49], 0x20);
  opl_.write(0xC4, 0x0E);
  EXPECT_EQ(chip_.registers[0x49], 0x00);
}

TEST_F(AttenuatingOplTest, AChangeRewritesEveryOperatorFromWhatThePlayerWrote) {
  const int modulators[kVoices] = {0x40, 0x41, 0x42, 0x48, 0x49, 0x4A, 0x50, 0x51, 0x52};
  for (int v = 0; v < kVoices; ++v) {
    opl_.write(0xC0 + v, 0x01);
    opl_.write(modulators[v], 0x10);
    opl_.write(modulators[v] + 3, 0x00);
  }
  SetAll(63);
  for (int v = 0; v < kVoices; ++v) {
    EXPECT_EQ(chip_.registers[static_cast<std::size_t>(modulators[v])], 0x3F) << "voice " << v;
    EXPECT_EQ(chip_.registers[static_cast<std::size_t>(modulators[v] + 3)], 0x3F) << "voice " << v;
  }
  // Back to 0: the levels return exactly, though the chip held TL 63 meanwhile.
  SetAll(0);
  for (int v = 0; v < kVoices; ++v) {
    EXPECT_EQ(chip_.registers[static_cast<std::size_t>(modulators[v])], 0x10);
    EXPECT_EQ(chip_.registers[static_cast<std::size_t>(modulators[v] + 3)], 0x00);
  }
}

TEST_F(AttenuatingOplTest, EachVoiceTakesItsOwnAttenuation) {
  std::array<std::uint8_t, kVoices> per_voice{};
  per_voice[8] = 32;
  opl_.SetAttenuation(per_voice);
  opl_.write(0x43, 0x00);  // voice 0's carrier
  opl_.write(0x55, 0x00);  // voice 8's carrier
  EXPECT_EQ(chip_.registers[0x43], 0x00);
  EXPECT_EQ(chip_.registers[0x55], 0x20);
}

TEST_F(AttenuatingOplTest, OtherRegistersAndInitPassThrough) {
  SetAll(40);
  opl_.write(0xA3, 0x57);
  opl_.write(0x46, 0x05);  // offset 06h: no operator there
  EXPECT_EQ(chip_.registers[0xA3], 0x57);
  EXPECT_EQ(chip_.registers[0x46], 0x05);
  opl_.init();
  EXPECT_EQ(chip_.inits, 1);
  EXPECT_EQ(opl_.Written(0xA3), 0);
  EXPECT_EQ(opl_.Attenuation(0), 40);  // the chip's reset is not the player's
}

}  // namespace
}  // namespace kvt8::music
