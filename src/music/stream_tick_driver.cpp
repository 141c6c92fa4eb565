#include "music/stream_tick_driver.h"

#include <algorithm>
#include <cstring>

namespace kvt8::music {

std::uint64_t StreamTickDriver::Fill(std::int16_t* stereo, std::size_t frames) {
  std::uint64_t ticks = 0;
  while (frames > 0) {
    auto cli = pc_.DisableInterrupts();
    if (!driving_) {
      std::memset(stereo, 0, frames * 2 * sizeof *stereo);
      return ticks;
    }
    // Render up to the frame at which the next tick is heard, then run it.
    const std::uint64_t until_tick = clock_.FramesUntil(pc_.ClocksUntilNextTick());
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(frames, until_tick));
    source_.Render(stereo, chunk);
    pc_.RunTimerClocks(clock_.Advance(chunk));
    if (chunk == until_tick) ++ticks;
    stereo += 2 * chunk;
    frames -= chunk;
  }
  return ticks;
}

}  // namespace kvt8::music
