// Channel 0 of the PC's programmable interval timer: it divides a 1,193,180 Hz
// input clock by a 16-bit count (0 meaning 65,536) and raises one timer interrupt
// per period. The chip knows nothing of wall time; whoever drives it says how many
// input clocks have passed, so a test can run it on a virtual clock and an audio
// stream can run it on its sample clock.
#pragma once

#include <cstdint>

namespace kvt8::platform {

class TimerChip {
 public:
  static constexpr std::uint32_t kInputClockHz = 1'193'180;
  static constexpr std::uint32_t kStandardDivisor = 65'536;

  // Control word 36h followed by the count, low byte then high byte. The new count
  // takes effect at once and starts a fresh period.
  void LoadCount(std::uint16_t count) {
    divisor_ = count == 0 ? kStandardDivisor : count;
    clocks_into_period_ = 0;
  }

  std::uint32_t Divisor() const { return divisor_; }

  // Input clocks left until the next interrupt (at least 1).
  std::uint32_t ClocksUntilNextTick() const { return divisor_ - clocks_into_period_; }

  // Runs the chip for `clocks` input clocks and returns how many periods ended.
  std::uint64_t Advance(std::uint64_t clocks) {
    const std::uint64_t total = clocks_into_period_ + clocks;
    clocks_into_period_ = static_cast<std::uint32_t>(total % divisor_);
    return total / divisor_;
  }

 private:
  std::uint32_t divisor_ = kStandardDivisor;
  std::uint32_t clocks_into_period_ = 0;
};

}  // namespace kvt8::platform
