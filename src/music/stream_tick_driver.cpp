#include "music/stream_tick_driver.h"

#include <algorithm>
#include <cstring>

namespace kvt8::music {

std::uint64_t StreamTickDriver::Fill(std::int16_t* stereo, std::size_t frames,
                                     std::optional<platform::Nanoseconds> first_frame_heard_at) {
  std::uint64_t ticks = 0;
  std::uint64_t into_buffer = 0;  // frames of this buffer rendered so far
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
    into_buffer += chunk;
    std::optional<platform::Nanoseconds> heard_at;
    if (first_frame_heard_at) {
      // The tick is heard from the frame that follows the chunk: the chunk's end.
      const std::uint64_t rate = clock_.Rate();
      heard_at =
          *first_frame_heard_at +
          platform::Nanoseconds(static_cast<std::int64_t>(
              (into_buffer / rate) * 1'000'000'000 + (into_buffer % rate) * 1'000'000'000 / rate));
    }
    pc_.RunTimerClocks(clock_.Advance(chunk), heard_at);
    if (chunk == until_tick) ++ticks;
    stereo += 2 * chunk;
    frames -= chunk;
  }
  return ticks;
}

}  // namespace kvt8::music
