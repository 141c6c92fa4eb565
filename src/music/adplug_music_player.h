// The music player on AdPlug: the six operations of MusicPlayer on AdPlug's D00
// player, driving an OPL chip (an emulator) through the attenuation decorator.
// DetectCard always answers: whether a sound output exists is the sound path's
// question (see frontends/sound), not the chip's.
//
// Threads: AdvancePlayer runs in the tick, every other operation with the tick
// held off (Pc::DisableInterrupts); whoever renders the chip holds the same lock.
// Only InitPlayer allocates.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "music/attenuating_opl.h"
#include "music/music_player.h"

namespace kvt8::music {

class AdplugMusicPlayer final : public MusicPlayer {
 public:
  // Pre: `chip` outlives the player.
  explicit AdplugMusicPlayer(Copl& chip);
  ~AdplugMusicPlayer() override;

  bool DetectCard() override { return true; }
  void InitPlayer(std::span<const std::uint8_t> first_module,
                  std::span<const std::uint8_t> second_module) override;
  void ResetPlayer() override;
  void StartSubsong(std::uint16_t subsong) override;
  void AdvancePlayer() override;
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                            std::uint8_t first_high_voice) override;

  // A subsong runs (StartSubsong since the last InitPlayer or ResetPlayer).
  bool Playing() const { return active_ != nullptr; }
  // The chip as the player drives it: render from here.
  Copl& Chip() { return opl_; }
  // AdPlug's player of the first module, once InitPlayer has loaded it.
  Cd00Player* Loaded() { return first_.get(); }

 private:
  AttenuatingOpl opl_;
  std::unique_ptr<Cd00Player> first_;
  std::unique_ptr<Cd00Player> second_;
  unsigned first_subsongs_ = 0;
  Cd00Player* active_ = nullptr;
  std::array<std::uint8_t, kVoices> attenuation_{};
  bool attenuation_changed_ = false;
};

}  // namespace kvt8::music
