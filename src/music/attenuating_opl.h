// The attenuation rule, applied on the way from the D00 player to the chip: a
// decorator around an OPL emulator that scales every operator level the player
// writes. A voice's level, counted as 64 minus the operator's total-level setting,
// becomes level x (64 - attenuation) / 64, rounded down and never below 1; the
// carrier always takes it, the modulator too when the voice is additive (C0h bit 0),
// since only then is the modulator heard directly.
//
// Threads: not synchronised; its owner serialises every call (the player runs
// under Pc::DisableInterrupts).
#pragma once

#include <array>
#include <cstdint>

#include "music/adplug_headers.h"

namespace kvt8::music {

inline constexpr int kVoices = 9;
inline constexpr std::uint8_t kMaxAttenuation = 63;

// A KSL/TL register value (40h-55h) after attenuation: the key-scale bits kept.
std::uint8_t AttenuateLevel(std::uint8_t ksl_tl, std::uint8_t attenuation);

class AttenuatingOpl final : public Copl {
 public:
  // Pre: `chip` outlives this object.
  explicit AttenuatingOpl(Copl& chip);

  void write(int reg, int val) override;
  void init() override;
  void setchip(int n) override;
  int getchip() override { return chip_.getchip(); }
  void update(short* buf, int samples) override { chip_.update(buf, samples); }

  // New attenuation per voice (each 0 to 63); every operator level is written
  // again at once, so the change is heard without waiting for new notes.
  void SetAttenuation(const std::array<std::uint8_t, kVoices>& per_voice);
  std::uint8_t Attenuation(int voice) const {
    return attenuation_[static_cast<std::size_t>(voice)];
  }

  // The value the player last wrote to a register of the first chip, before
  // attenuation (0 after init).
  std::uint8_t Written(int reg) const { return written_[static_cast<std::size_t>(reg & 0xFF)]; }

 private:
  void WriteLevel(int level_reg);
  void WriteVoiceLevels(int voice);

  Copl& chip_;
  std::array<std::uint8_t, 256> written_{};
  std::array<std::uint8_t, kVoices> attenuation_{};
};

}  // namespace kvt8::music
