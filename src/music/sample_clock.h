// The audio stream as a clock for the timer chip: a count of frames played at a
// fixed rate, turned into the timer's 1,193,180 Hz input clocks without rounding
// drift. Frame n lies at clock floor(n x 1,193,180 / rate); a timer period that
// ends at clock P is heard from the first frame at or after it.
#pragma once

#include <cstdint>

#include "platform/timer_chip.h"

namespace kvt8::music {

class SampleClock {
 public:
  // Pre: frames_per_second > 0.
  explicit SampleClock(std::uint32_t frames_per_second) : rate_(frames_per_second) {}

  std::uint32_t Rate() const { return rate_; }
  std::uint64_t FramesPlayed() const { return frames_; }

  // Plays `frames` more frames; returns the input clocks that passed meanwhile.
  std::uint64_t Advance(std::uint64_t frames) {
    frames_ += frames;
    const std::uint64_t now = ClockAt(frames_);
    const std::uint64_t passed = now - clocks_;
    clocks_ = now;
    return passed;
  }

  // Frames to play until `clocks` more input clocks have passed (at least 1 when
  // clocks > 0).
  std::uint64_t FramesUntil(std::uint64_t clocks) const {
    const std::uint64_t target = clocks_ + clocks;
    const std::uint64_t frame = (target * rate_ + kInputHz - 1) / kInputHz;  // rounded up
    return frame > frames_ ? frame - frames_ : 0;
  }

 private:
  static constexpr std::uint64_t kInputHz = platform::TimerChip::kInputClockHz;
  std::uint64_t ClockAt(std::uint64_t frame) const { return frame * kInputHz / rate_; }

  std::uint32_t rate_;
  std::uint64_t frames_ = 0;
  std::uint64_t clocks_ = 0;
};

}  // namespace kvt8::music
