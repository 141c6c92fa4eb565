/*
 * Renders the song in chunks that end where timer periods end, so the player's tick reaches the
 * chip between two frames and not inside a chunk. The sample clock turns frames into timer clocks,
 * the timer tells when a period is over, and Drive sets both to the phase it is handed. The
 * player's operations go straight to the player and are heard in the frames rendered after them.
 * While coasting, neither chip nor clock moves.
 */
#include "frontends/web/model/song_stream.h"

#include <algorithm>
#include <cstring>

namespace kvt8::web {

// Nuked OPL3 writes both channels itself: the chip renders straight into the stream,
// as music::StereoRenderer does for it.
SongStream::SongStream(std::uint32_t frames_per_second)
    : rate_(frames_per_second),
      chip_(std::make_unique<CNemuopl>(static_cast<int>(frames_per_second))),
      player_(*chip_),
      clock_(frames_per_second) {}

SongStream::~SongStream() = default;

void SongStream::InitPlayer(std::span<const std::uint8_t> first_module,
                            std::span<const std::uint8_t> second_module) {
  player_.InitPlayer(first_module, second_module);
}

void SongStream::ResetPlayer() { player_.ResetPlayer(); }

void SongStream::StartSubsong(std::uint16_t subsong) { player_.StartSubsong(subsong); }

void SongStream::SetPlayerAttenuation(std::uint8_t low, std::uint8_t high,
                                      std::uint8_t first_high_voice) {
  player_.SetPlayerAttenuation(low, high, first_high_voice);
}

void SongStream::AdvancePlayer(std::uint32_t ticks) {
  for (std::uint32_t i = 0; i < ticks; ++i) player_.AdvancePlayer();
}

void SongStream::Drive(std::uint32_t divisor, std::uint32_t clocks_until_tick) {
  // A count of 0 is the timer's 65,536.
  timer_.LoadCount(static_cast<std::uint16_t>(divisor));
  const std::uint32_t period = timer_.Divisor();
  // Starts part way into a period: with a period of 1000 and 300 clocks to go, 700 are run off
  // here. The clamp keeps the subtraction from wrapping and leaves at least one clock before the
  // first tick.
  timer_.Advance(period - std::clamp<std::uint32_t>(clocks_until_tick, 1, period));
  clock_ = music::SampleClock(rate_);
  ticks_ = 0;
  last_tick_frame_ = 0;
  driving_ = true;
}

void SongStream::Coast() { driving_ = false; }

void SongStream::Render(std::int16_t* stereo, std::size_t frames) {
  if (!driving_) {
    std::memset(stereo, 0, frames * 2 * sizeof *stereo);
    return;
  }
  while (frames > 0) {
    // Up to the frame at which the next period ends, then the player's tick.
    const std::uint64_t until_tick = clock_.FramesUntil(timer_.ClocksUntilNextTick());
    // With 500 frames wanted and 200 until the tick, 200 are rendered, the player advances, and
    // the next pass goes on from there.
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(frames, until_tick));
    player_.Chip().update(stereo, static_cast<int>(chunk));
    if (timer_.Advance(clock_.Advance(chunk)) > 0) {
      ++ticks_;
      last_tick_frame_ = clock_.FramesPlayed();
      player_.AdvancePlayer();
    }
    stereo += 2 * chunk;
    frames -= chunk;
  }
}

}  // namespace kvt8::web
