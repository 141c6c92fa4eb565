/*
 * Builds one of five emulated OPL chips paired with its channel count, then uses that count to
 * produce interleaved stereo: two-channel output goes straight into the caller's buffer, mono
 * passes through a fixed scratch buffer.
 */
#include "music/opl_emulators.h"

#include <algorithm>

namespace kvt8::music {

std::string_view EmulatorName(OplEmulator emulator) {
  switch (emulator) {
    case OplEmulator::kNuked:
      return "Nuked";
    case OplEmulator::kWoody:
      return "Woody";
    case OplEmulator::kMame:
      return "MAME";
    case OplEmulator::kSatoh:
      return "Satoh";
    case OplEmulator::kKen:
      return "Ken";
  }
  return "?";
}

EmulatedChip MakeOplEmulator(OplEmulator emulator, int rate_hz) {
  constexpr bool k16Bit = true;
  constexpr bool kMono = false;
  switch (emulator) {
    case OplEmulator::kNuked:
      // The count beside each chip must match what its update() writes, because
      // StereoRenderer::Render picks its path by it.
      return {std::make_unique<CNemuopl>(rate_hz), 2};
    case OplEmulator::kWoody:
      return {std::make_unique<CWemuopl>(rate_hz, k16Bit, kMono), 1};
    case OplEmulator::kMame:
      return {std::make_unique<CEmuopl>(rate_hz, k16Bit, kMono), 1};
    case OplEmulator::kSatoh:
      return {std::make_unique<CTemuopl>(rate_hz, k16Bit, kMono), 1};
    case OplEmulator::kKen:
      return {std::make_unique<CKemuopl>(rate_hz, k16Bit, kMono), 1};
  }
  // A value outside the enumerators gives a null chip.
  return {};
}

void StereoRenderer::Render(std::int16_t* stereo, std::size_t frames) {
  if (channels_ == 2) {
    chip_.update(stereo, static_cast<int>(frames));
    return;
  }
  while (frames > 0) {
    // Mono requests beyond the scratch size go in parts: 1200 frames become 512, 512 and 176.
    const std::size_t part = std::min(frames, scratch_.size());
    chip_.update(scratch_.data(), static_cast<int>(part));
    for (std::size_t i = 0; i < part; ++i) {
      stereo[2 * i] = scratch_[i];
      stereo[2 * i + 1] = scratch_[i];
    }
    stereo += 2 * part;
    frames -= part;
  }
}

}  // namespace kvt8::music
