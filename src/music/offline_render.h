// Playing the song without a sound device, for the render tool, the tests and the
// benchmarks: the player on an emulator, ticked at the module's rate on the sample
// clock exactly as the audio stream ticks it (divisor 1,193,180 / rate).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "music/opl_emulators.h"

namespace kvt8::music {

struct OfflineRenderOptions {
  OplEmulator emulator = OplEmulator::kNuked;
  std::uint32_t rate_hz = 48'000;
  double seconds = 10.0;
  std::uint8_t attenuation = 0;  // given to the player before the first tick
};

// Interleaved 16-bit stereo. Pre: the module's rate is at least 19.
std::vector<std::int16_t> RenderSongOffline(std::span<const std::uint8_t> module,
                                            const OfflineRenderOptions& options);

}  // namespace kvt8::music
