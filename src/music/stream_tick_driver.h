// Fills an audio stream from the chip and, while it drives the timer, runs the
// PC's timer tick on the stream's own sample clock: the chip is rendered up to the
// exact frame at which the next tick falls, the tick runs (and advances the
// player), and rendering goes on from there. Ticks therefore sit on exact frames,
// and the fractional frames per tick add up without drift.
//
// Threads: Fill runs on the audio thread. It takes the Pc's interrupt lock once
// per chunk (at most one tick's worth of frames), never allocates and never blocks
// on anything but that lock. SetDriving is called with that lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "music/sample_clock.h"
#include "platform/pc.h"

namespace kvt8::music {

class FrameSource {
 public:
  // Interleaved 16-bit stereo.
  virtual void Render(std::int16_t* stereo, std::size_t frames) = 0;

 protected:
  ~FrameSource() = default;
};

class StreamTickDriver {
 public:
  // Pre: `pc` and `source` outlive the driver.
  StreamTickDriver(platform::Pc& pc, FrameSource& source, std::uint32_t frames_per_second)
      : pc_(pc), source_(source), clock_(frames_per_second) {}

  // While driving, Fill renders and runs the ticks; otherwise it writes silence.
  // Pre: the caller holds Pc::DisableInterrupts.
  void SetDriving(bool driving) { driving_ = driving; }
  bool Driving() const { return driving_; }

  // Fills `frames` stereo frames. Returns how many timer ticks ran meanwhile. With
  // `first_frame_heard_at` (host time at which the first of these frames reaches
  // the speaker), each tick is shown to the program when its own frame is heard,
  // the frames being heard one after another at the stream's rate; without it, at
  // once. The player's work is done here either way, on its exact frame.
  std::uint64_t Fill(std::int16_t* stereo, std::size_t frames,
                     std::optional<platform::Nanoseconds> first_frame_heard_at = std::nullopt);

  const SampleClock& Clock() const { return clock_; }

 private:
  platform::Pc& pc_;
  FrameSource& source_;
  SampleClock clock_;
  bool driving_ = false;
};

}  // namespace kvt8::music
