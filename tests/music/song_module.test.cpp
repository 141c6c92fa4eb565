// The built-in song as shipped: its header, its size, and that AdPlug plays it
// with all nine voices and without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "data/shipped_data.h"
#include "music/adplug_music_player.h"
#include "music/recording_opl.h"

namespace kvt8::music {
namespace {

std::span<const std::uint8_t> Song() { return data::Shipped().song_module; }

std::uint16_t WordAt(std::size_t offset) {
  return static_cast<std::uint16_t>(Song()[offset] | Song()[offset + 1] << 8);
}

std::string TextAt(std::size_t offset, std::size_t size) {
  return std::string(Song().begin() + static_cast<std::ptrdiff_t>(offset),
                     Song().begin() + static_cast<std::ptrdiff_t>(offset + size));
}

TEST(SongModule, HeaderAndSize) {
  ASSERT_EQ(Song().size(), 5646u);
  const std::uint8_t signature[6] = {0x4A, 0x43, 0x48, 0x26, 0x02, 0x66};
  EXPECT_TRUE(std::equal(signature, signature + 6, Song().begin()));
  EXPECT_EQ(Song()[0x06], 0);   // type
  EXPECT_EQ(Song()[0x07], 4);   // version
  EXPECT_EQ(Song()[0x08], 70);  // rate
  EXPECT_EQ(Song()[0x09], 1);   // subsongs
  EXPECT_EQ(Song()[0x0A], 0);   // sound card
  for (const std::size_t field : {std::size_t{0x0B}, std::size_t{0x2B}}) {
    const std::string text = TextAt(field, 32);
    const auto last = text.find_last_not_of(' ');
    ASSERT_NE(last, std::string::npos) << "empty text at " << field;
    EXPECT_EQ(text.find('\0'), std::string::npos) << "blank-padded, not zero-padded";
  }
  for (std::size_t i = 0x4B; i < 0x6B; ++i) EXPECT_EQ(Song()[i], 0) << "spare byte " << i;
  EXPECT_EQ(WordAt(0x6B), 0x0769);
  EXPECT_EQ(WordAt(0x6D), 0x078B);
  EXPECT_EQ(WordAt(0x6F), 0x14A5);
  EXPECT_EQ(WordAt(0x71), 0x1605);
  EXPECT_EQ(WordAt(0x73), 0x078B);
  EXPECT_EQ(WordAt(0x75), 0xFFFF);
}

TEST(SongModule, EveryVoiceHasATrackThatJumpsBackToItsStart) {
  for (std::size_t v = 0; v < 9; ++v) {
    const std::uint16_t track = WordAt(0x0769 + 2 * v);
    ASSERT_NE(track, 0) << "voice " << v;
    // Speed word, then 16-bit entries up to the jump FFFFh and its target 0;
    // an end entry (FFFEh) would stop the voice instead.
    std::size_t at = track + 2u;
    for (;;) {
      ASSERT_LT(at + 3, Song().size()) << "voice " << v << " has no jump";
      const std::uint16_t entry = WordAt(at);
      ASSERT_NE(entry, 0xFFFE) << "voice " << v << " ends instead of looping";
      if (entry == 0xFFFF) break;
      at += 2;
    }
    EXPECT_EQ(WordAt(at + 2), 0) << "voice " << v;
  }
}

TEST(SongModule, AdPlugReadsItsHeader) {
  RecordingOpl chip;
  AdplugMusicPlayer player(chip);
  player.InitPlayer(Song(), Song());
  Cd00Player* d00 = player.Loaded();
  ASSERT_NE(d00, nullptr);
  Cd00Player& readable = *d00;
  EXPECT_FLOAT_EQ(readable.getrefresh(), 70.0f);
  EXPECT_EQ(readable.getsubsongs(), 1u);
  EXPECT_EQ(readable.gettitle(),
            TextAt(0x0B, 32).substr(0, TextAt(0x0B, 32).find_last_not_of(' ') + 1));
  EXPECT_EQ(readable.getauthor(),
            TextAt(0x2B, 32).substr(0, TextAt(0x2B, 32).find_last_not_of(' ') + 1));
  EXPECT_FALSE(readable.getdesc().empty());
}

// One loop of the song in ticks: every voice plays 44 bars of 16 rows, a row
// every 8 ticks at speed 16.
constexpr int kLoopTicks = 44 * 16 * 8;
// Each voice's carrier, above 40h.
constexpr std::size_t kCarrierOffset[kVoices] = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                 0x0A, 0x10, 0x11, 0x12};

TEST(SongModule, AllNineVoicesKeyOnInEveryLoop) {
  RecordingOpl chip;
  AdplugMusicPlayer player(chip);
  player.InitPlayer(Song(), Song());
  player.StartSubsong(0);
  for (int loop = 0; loop < 3; ++loop) {
    std::array<int, kVoices> strikes{};
    std::array<bool, kVoices> was_on{};
    for (int tick = 0; tick < kLoopTicks; ++tick) {
      player.AdvancePlayer();
      for (int v = 0; v < kVoices; ++v) {
        const bool on = chip.KeyOn(v);
        if (on && !was_on[static_cast<std::size_t>(v)]) ++strikes[static_cast<std::size_t>(v)];
        was_on[static_cast<std::size_t>(v)] = on;
      }
    }
    for (int v = 0; v < kVoices; ++v) {
      EXPECT_GT(strikes[static_cast<std::size_t>(v)], 0) << "voice " << v << " in loop " << loop;
    }
  }
}

TEST(SongModule, TheSecondLoopStrikesTheSameNotesAsTheFirst) {
  // Which voice strikes when and how loud, over the first seconds of each loop:
  // the order lists jump back to where they began. A voice reads its first row once its
  // row counter has passed 7Fh, on the ninth tick, so each loop is counted from
  // there; the eight ticks before belong to the loop before. The first row itself
  // meets a chip fresh from its reset in the first loop, so comparison starts after it.
  RecordingOpl chip;
  AdplugMusicPlayer player(chip);
  player.InitPlayer(Song(), Song());
  player.StartSubsong(0);
  using Strike = std::tuple<int, int, int>;  // tick within the loop, B0h register, carrier level
  auto record = [&] {
    std::vector<Strike> strikes;
    for (int tick = 0; tick < kLoopTicks; ++tick) {
      chip.writes.clear();
      player.AdvancePlayer();
      if (tick <= 8 || tick >= 1400) continue;
      // A strike: B0h cleared, then keyed on again within the same tick.
      std::array<bool, kVoices> cleared{};
      for (const auto& [reg, value] : chip.writes) {
        if (reg < 0xB0 || reg > 0xB8) continue;
        const auto voice = static_cast<std::size_t>(reg - 0xB0);
        if (value == 0) cleared[voice] = true;
        if ((value & 0x20) != 0 && cleared[voice]) {
          strikes.emplace_back(tick, reg, chip.registers[0x43 + kCarrierOffset[voice]]);
          cleared[voice] = false;
        }
      }
    }
    return strikes;
  };
  const auto first = record();
  const auto second = record();
  EXPECT_GT(first.size(), 100u);
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i], second[i]) << "strike " << i << " at tick " << std::get<0>(first[i]);
  }
}

}  // namespace
}  // namespace kvt8::music
