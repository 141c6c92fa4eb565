// When the frames of an audio stream are heard, from the moments its callbacks
// run. A device plays at a steady rate and asks for each buffer when it has room
// for it, ahead of the speaker by a steady amount; but the callback that fills
// the buffer starts whenever the scheduler, or a sound server with buffers of its
// own size to serve, gets to it: a little late, by a varying amount, sometimes by
// far. Taken one by one, those moments would move every tick with that jitter, and
// a sound server's pattern (say, five callbacks a little late and then one early)
// would make a steady pace uneven.
//
// So the clock keeps a model of the device: a straight line through what the
// callbacks have shown, frames against time, fitted by least squares with the
// older callbacks counting less and less (about twenty seconds' worth count), so
// that its slope follows a device whose clock runs a little fast or slow and
// each new callback moves it by very little: the ticks keep an even pace. A slope
// that the callbacks' own pattern could have drawn is taken only in part. Each
// callback's word is clipped to a few milliseconds from the line, so that no one
// callback pulls it far. A callback far later than the line says is taken as
// late, not as news, unless the next ones say the same: then the device has
// really moved on (it ran dry and started again), and the line moves with it, by
// the least of their delays. After a stall, or a callback far too early (a device
// restarted), the model starts afresh from that callback. A new model settles in
// a few seconds: within a millisecond at once, within a tenth of one once it has
// seen a sound server's pattern through a few times.
//
// Threads: one (the audio thread). Never allocates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace kvt8::music {

class PlayoutClock {
 public:
  // A callback this much later than the model says is a late one.
  static constexpr platform::Nanoseconds kLate = std::chrono::milliseconds(20);
  // This many late ones in a row, or one this late, and the device has moved on.
  static constexpr int kLateInARow = 3;
  static constexpr platform::Nanoseconds kStall = std::chrono::milliseconds(200);
  // A callback this much earlier than the model says: the device started anew.
  static constexpr platform::Nanoseconds kEarly = std::chrono::milliseconds(20);
  // How far one callback's word counts at most, from the line.
  static constexpr double kClipNs = 5e6;
  // Each callback's weight shrinks by 1/kMemory with every one that follows.
  static constexpr double kMemory = 1024;
  // Until this many callbacks since a start, the line keeps the nominal slope: a
  // few callbacks' jitter would tilt it far.
  static constexpr int kSettling = 32;
  // How many of its own standard errors a fitted slope must lie off the nominal
  // one to be taken nearly whole.
  static constexpr double kSureBy = 3;
  // A device further off its rate than this is taken as being at it.
  static constexpr double kMostSlopeOff = 0.01;

  // Pre: frames_per_second > 0. `latency` is how long after its callback starts a
  // buffer's first frame is heard on a device that is on time.
  PlayoutClock(std::uint32_t frames_per_second, platform::Nanoseconds latency)
      : nominal_ns_per_frame_(1e9 / frames_per_second), latency_(latency) {}

  // A callback for `frames` frames has started at `callback_at`: returns when its
  // first frame will be heard.
  platform::Nanoseconds Buffer(platform::Nanoseconds callback_at, std::size_t frames) {
    const double observed = static_cast<double>((callback_at + latency_).count());
    if (!started_) return Restart(observed, frames);
    // The origin is where the line puts this buffer.
    const double error = observed - origin_ns_;
    if (error < -ToNs(kEarly) || error > ToNs(kStall)) return Restart(observed, frames);
    if (error > ToNs(kLate)) {
      // The least late of the run is the nearest to where the device has gone.
      least_late_ = late_in_a_row_ == 0 ? error : std::min(least_late_, error);
      if (++late_in_a_row_ < kLateInARow) return Advance(0, frames);
      // Moved on: the whole line moves with it, the points with it (their y are
      // from the origin), its slope kept.
      late_in_a_row_ = 0;
      origin_ns_ += least_late_;
      return Advance(0, frames);
    }
    late_in_a_row_ = 0;
    ++observations_;
    constexpr double kKeep = 1 - 1 / kMemory;
    s0_ *= kKeep;
    s1_ *= kKeep;
    s2_ *= kKeep;
    sy_ *= kKeep;
    sxy_ *= kKeep;
    syy_ *= kKeep;
    // The new point, at x = 0.
    const double y = std::clamp(error, -kClipNs, kClipNs);
    s0_ += 1;
    sy_ += y;
    syy_ += y * y;
    const double det = s0_ * s2_ - s1_ * s1_;
    if (observations_ >= kSettling && det > 0) {
      const double fitted = (s0_ * sxy_ - s1_ * sy_) / det;
      // A slope the callbacks' own pattern (a server's blocks) could have drawn
      // is taken only in part: the fitted slope, shrunk by how sure the fit is
      // of it (its square against its square plus (kSureBy x its error)²).
      const double intercept = (sy_ - fitted * s1_) / s0_;
      const double spread = std::max(0.0, syy_ - intercept * sy_ - fitted * sxy_) / s0_;
      const double error_squared = kSureBy * kSureBy * spread * s0_ / det;
      const double taken = fitted * fitted / (fitted * fitted + error_squared);
      slope_ = std::clamp(fitted * taken, -kMostSlopeOff * nominal_ns_per_frame_,
                          kMostSlopeOff * nominal_ns_per_frame_);
    }
    return Advance((sy_ - slope_ * s1_) / s0_, frames);
  }

 private:
  static double ToNs(platform::Nanoseconds t) { return static_cast<double>(t.count()); }

  platform::Nanoseconds Restart(double observed, std::size_t frames) {
    started_ = true;
    late_in_a_row_ = 0;
    observations_ = 1;
    slope_ = 0;
    s0_ = 1;
    s1_ = s2_ = sy_ = sxy_ = syy_ = 0;
    origin_ns_ = observed;
    return Advance(0, frames);
  }

  // This buffer is heard `offset` ns from the origin; the origin moves on to where
  // the line puts the next buffer, and every point's coordinates with it (x in
  // frames, y in ns from the origin along the nominal pace), so that the sums stay
  // small.
  platform::Nanoseconds Advance(double offset, std::size_t frames) {
    const double heard = origin_ns_ + offset;
    const double d = static_cast<double>(frames);
    const double shift = offset + slope_ * d;  // off the nominal pace, at the next buffer
    // x' = x - d, y' = y - shift.
    syy_ = syy_ - 2 * shift * sy_ + shift * shift * s0_;
    sxy_ = sxy_ - shift * s1_ - d * sy_ + d * shift * s0_;
    sy_ -= shift * s0_;
    s2_ = s2_ - 2 * d * s1_ + d * d * s0_;
    s1_ -= d * s0_;
    origin_ns_ += nominal_ns_per_frame_ * d + shift;
    return platform::Nanoseconds(static_cast<std::int64_t>(heard));
  }

  double nominal_ns_per_frame_;
  platform::Nanoseconds latency_;
  bool started_ = false;
  int late_in_a_row_ = 0;
  double least_late_ = 0;  // of the late ones in a row, ns past the line
  int observations_ = 0;   // since the last start
  double origin_ns_ = 0;   // where the line puts the next buffer, host ns
  double slope_ = 0;       // the device's ns per frame beyond the nominal
  // Weighted sums over the callbacks since the start: of 1, x, x², y, xy and y².
  double s0_ = 0, s1_ = 0, s2_ = 0, sy_ = 0, sxy_ = 0, syy_ = 0;
};

}  // namespace kvt8::music
