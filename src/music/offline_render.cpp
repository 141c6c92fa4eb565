/*
 * Renders a song into memory by alternating two steps: the emulator fills frames up to the next
 * tick, then the player advances and shapes the frames that follow. The first tick comes one full
 * timer period in.
 */
#include "music/offline_render.h"

#include <algorithm>

#include "music/adplug_music_player.h"
#include "music/sample_clock.h"

namespace kvt8::music {

std::vector<std::int16_t> RenderSongOffline(std::span<const std::uint8_t> module,
                                            const OfflineRenderOptions& options) {
  EmulatedChip emulated = MakeOplEmulator(options.emulator, static_cast<int>(options.rate_hz));
  AdplugMusicPlayer player(*emulated.chip);
  StereoRenderer renderer(player.Chip(), emulated.channels);
  player.InitPlayer(module, module);
  player.StartSubsong(0);
  // A first high voice of 0 gives every voice the second value. This follows InitPlayer because
  // its reset clears the attenuation.
  player.SetPlayerAttenuation(0, options.attenuation, 0);

  const std::uint64_t divisor = platform::TimerChip::kInputClockHz / module[0x08];
  const auto frames = static_cast<std::size_t>(options.seconds * options.rate_hz);
  std::vector<std::int16_t> out(2 * frames);
  SampleClock clock(options.rate_hz);
  std::uint64_t clocks_into_period = 0;
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<std::uint64_t>(frames - done, clock.FramesUntil(divisor - clocks_into_period)));
    renderer.Render(out.data() + 2 * done, chunk);
    done += chunk;
    clocks_into_period += clock.Advance(chunk);
    // Clocks past the period carry over, so rounding never accumulates: at rate 70 the divisor is
    // 17045, reached after 686 frames at 48 kHz, or 17052 clocks, leaving 7.
    while (clocks_into_period >= divisor) {
      clocks_into_period -= divisor;
      player.AdvancePlayer();
    }
  }
  return out;
}

}  // namespace kvt8::music
