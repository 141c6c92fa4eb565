// AdPlug's OPL emulators behind one factory, each set up for 16-bit samples, and a
// renderer that turns any of them into interleaved stereo frames. Nuked OPL3 is the
// accurate one and the one the reader plays through; the others are here so that
// their cost can be measured against it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "music/adplug_headers.h"

namespace kvt8::music {

enum class OplEmulator { kNuked, kWoody, kMame, kSatoh, kKen };

std::string_view EmulatorName(OplEmulator emulator);

struct EmulatedChip {
  std::unique_ptr<Copl> chip;
  int channels = 1;  // what update() writes per frame: 1 (mono) or 2 (stereo)
};

// Pre: rate_hz > 0. Ken Silverman's emulator keeps global state: one at a time.
EmulatedChip MakeOplEmulator(OplEmulator emulator, int rate_hz);

// Renders frames of interleaved 16-bit stereo from a chip, whatever it emits.
// Never allocates. Threads: as the chip's owner serialises it.
class StereoRenderer {
 public:
  // Pre: `chip` outlives the renderer; `channels` is 1 or 2.
  StereoRenderer(Copl& chip, int channels) : chip_(chip), channels_(channels) {}
  void Render(std::int16_t* stereo, std::size_t frames);

 private:
  static constexpr std::size_t kScratchFrames = 512;
  Copl& chip_;
  int channels_;
  std::array<std::int16_t, kScratchFrames> scratch_{};
};

}  // namespace kvt8::music
