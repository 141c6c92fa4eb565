// When the frames of an audio stream are heard, from the moments its callbacks
// run. A device plays at a steady rate and asks for each buffer when it has room
// for it, one buffer ahead of the speaker; but the callback that fills the buffer
// starts whenever the scheduler gets to it, a little late by a varying amount.
// Taken one by one, those moments would move every tick with the scheduler's
// jitter; so the clock predicts each buffer from the one before at the stream's
// rate and moves the prediction only a fraction of the way to each new
// observation. A steady device is followed to within a fraction of the jitter, a
// device whose clock runs a little fast or slow is followed with a small constant
// lag, and after a stall (a stopped process, a busy sound server) the clock starts
// afresh from the next callback.
//
// Threads: one (the audio thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace kvt8::music {

class PlayoutClock {
 public:
  // A callback further than this from the prediction is a new start.
  static constexpr platform::Nanoseconds kResync = std::chrono::milliseconds(20);
  // The share of each observation's error taken into the prediction.
  static constexpr std::int64_t kFollowDivisor = 16;

  // Pre: frames_per_second > 0. `latency` is how long after its callback starts a
  // buffer's first frame is heard on a device that is on time.
  PlayoutClock(std::uint32_t frames_per_second, platform::Nanoseconds latency)
      : rate_(frames_per_second), latency_(latency) {}

  // A callback for `frames` frames has started at `callback_at`: returns when its
  // first frame will be heard.
  platform::Nanoseconds Buffer(platform::Nanoseconds callback_at, std::size_t frames) {
    const platform::Nanoseconds observed = callback_at + latency_;
    platform::Nanoseconds heard = observed;
    if (started_) {
      const platform::Nanoseconds error = observed - next_;
      if (error < kResync && error > -kResync) heard = next_ + error / kFollowDivisor;
    }
    started_ = true;
    next_ = heard + FramesToTime(frames);
    return heard;
  }

 private:
  platform::Nanoseconds FramesToTime(std::uint64_t frames) const {
    return platform::Nanoseconds(static_cast<std::int64_t>((frames / rate_) * 1'000'000'000 +
                                                           (frames % rate_) * 1'000'000'000 / rate_));
  }

  std::uint32_t rate_;
  platform::Nanoseconds latency_;
  bool started_ = false;
  platform::Nanoseconds next_{0};  // the next buffer's first frame, predicted
};

}  // namespace kvt8::music
