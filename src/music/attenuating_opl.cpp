/*
 * Passes register writes on to the chip, scaling operator levels by a per-voice attenuation on the
 * way. written_ keeps the first chip's register values as they arrived, and WriteLevel works from
 * that copy, so repeated attenuation changes do not compound. Level writes, connection changes and
 * SetAttenuation all go through WriteLevel, which therefore needs written_ updated first.
 */
#include "music/attenuating_opl.h"

#include <algorithm>

namespace kvt8::music {
namespace {

constexpr int kLevelBase = 0x40;  // 40h-55h: key scale and total level
constexpr int kLevelLast = 0x55;
constexpr int kConnectionBase = 0xC0;  // C0h-C8h: feedback and connection
constexpr std::uint8_t kTotalLevelMask = 0x3F;
constexpr std::uint8_t kKeyScaleMask = 0xC0;
constexpr int kFullLevel = 64;

// The modulator's register offset of each voice; its carrier sits 3 above.
constexpr std::array<int, kVoices> kOperatorOffset = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                      0x0A, 0x10, 0x11, 0x12};

struct OperatorSlot {
  int voice = -1;  // -1: no operator at this offset
  bool carrier = false;
};

// Offsets run in blocks of 8: three modulators, three carriers, two without an operator. Offset
// 0Bh is block 1, index 3, so the carrier of voice 3.
OperatorSlot SlotOf(int offset) {
  const int group = offset / 8;
  const int index = offset % 8;
  if (index < 3) return {group * 3 + index, false};
  if (index < 6) return {group * 3 + index - 3, true};
  return {};
}

}  // namespace

// For 8Ah and attenuation 32, the level 64 - 10 = 54 becomes 27, and the result is 80h | 37 = A5h.
// The floor of 1 keeps the new total level at 63 or less, so it cannot spill into the key-scale
// bits.
std::uint8_t AttenuateLevel(std::uint8_t ksl_tl, std::uint8_t attenuation) {
  const int level = kFullLevel - (ksl_tl & kTotalLevelMask);
  const int scaled = std::max(1, level * (kFullLevel - attenuation) / kFullLevel);
  return static_cast<std::uint8_t>((ksl_tl & kKeyScaleMask) | (kFullLevel - scaled));
}

AttenuatingOpl::AttenuatingOpl(Copl& chip) : chip_(chip) { currType = chip.gettype(); }

void AttenuatingOpl::write(int reg, int val) {
  // Only the first chip's OPL2 registers carry the levels this scales.
  if (chip_.getchip() != 0 || reg < 0 || reg > 0xFF) {
    chip_.write(reg, val);
    return;
  }
  const std::size_t index = static_cast<std::size_t>(reg & 0xFF);
  const std::uint8_t before = written_[index];
  written_[index] = static_cast<std::uint8_t>(val);
  if (reg >= kLevelBase && reg <= kLevelLast) {
    WriteLevel(reg);
    return;
  }
  chip_.write(reg, val);
  // The connection decides whether the modulator's level is scaled: rewrite it.
  if (reg >= kConnectionBase && reg < kConnectionBase + kVoices && ((before ^ val) & 1) != 0) {
    // Only the modulator needs this, as the carrier is scaled under either connection. A change of
    // bit 0 in C4h rewrites 49h.
    WriteLevel(kLevelBase + kOperatorOffset[static_cast<std::size_t>(reg - kConnectionBase)]);
  }
}

void AttenuatingOpl::init() {
  chip_.init();
  // attenuation_ is kept, so levels written after a reset are still scaled.
  written_.fill(0);
}

void AttenuatingOpl::setchip(int n) {
  chip_.setchip(n);
  currChip = chip_.getchip();
}

void AttenuatingOpl::SetAttenuation(const std::array<std::uint8_t, kVoices>& per_voice) {
  for (int voice = 0; voice < kVoices; ++voice) {
    const auto v = static_cast<std::size_t>(voice);
    attenuation_[v] = std::min(per_voice[v], kMaxAttenuation);
  }
  // WriteLevel reaches whichever chip is selected, but written_ describes the first, so that one
  // is selected for the rewrite and the earlier choice put back.
  const int chip = chip_.getchip();
  chip_.setchip(0);
  for (int voice = 0; voice < kVoices; ++voice) WriteVoiceLevels(voice);
  chip_.setchip(chip);
}

void AttenuatingOpl::WriteVoiceLevels(int voice) {
  const int modulator = kLevelBase + kOperatorOffset[static_cast<std::size_t>(voice)];
  WriteLevel(modulator);
  WriteLevel(modulator + 3);
}

void AttenuatingOpl::WriteLevel(int level_reg) {
  const std::uint8_t value = written_[static_cast<std::size_t>(level_reg)];
  const OperatorSlot slot = SlotOf(level_reg - kLevelBase);
  if (slot.voice < 0) {
    chip_.write(level_reg, value);
    return;
  }
  const bool additive = (written_[static_cast<std::size_t>(kConnectionBase + slot.voice)] & 1) != 0;
  const bool scaled = slot.carrier || additive;
  chip_.write(
      level_reg,
      scaled ? AttenuateLevel(value, attenuation_[static_cast<std::size_t>(slot.voice)]) : value);
}

}  // namespace kvt8::music
