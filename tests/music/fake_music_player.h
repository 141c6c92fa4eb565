// A MusicPlayer for tests of the program's side: logs each call in order and
// answers DetectCard as told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/music_player.h"

namespace kvt8::music {

class FakeMusicPlayer final : public MusicPlayer {
 public:
  explicit FakeMusicPlayer(bool card) : card_(card) {}

  bool DetectCard() override {
    calls.push_back("detect");
    return card_;
  }
  void InitPlayer(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {
    calls.push_back("init");
  }
  void ResetPlayer() override { calls.push_back("reset"); }
  void StartSubsong(std::uint16_t subsong) override {
    calls.push_back("start " + std::to_string(subsong));
  }
  void AdvancePlayer() override { ++advances; }
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high, std::uint8_t first_high) override {
    calls.push_back("attenuate " + std::to_string(low) + " " + std::to_string(high) + " " +
                    std::to_string(first_high));
  }

  std::vector<std::string> calls;
  int advances = 0;

 private:
  bool card_;
};

}  // namespace kvt8::music
