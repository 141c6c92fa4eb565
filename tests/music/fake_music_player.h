// A MusicPlayer for tests of the program's side: logs each call in order and
// answers DetectCard as told. Given the Pc's interrupt lock, it also logs a
// DetectCard or ReleaseCard made while that lock is held: on a real card those
// wait for an audio callback that waits for the lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "music/music_player.h"

namespace kvt8::music {

class FakeMusicPlayer final : public MusicPlayer {
 public:
  explicit FakeMusicPlayer(bool card) : card_(card) {}

  bool DetectCard() override {
    calls.push_back(UnderInterruptLock() ? "detect with interrupts disabled" : "detect");
    return card_;
  }
  void ReleaseCard() override {
    calls.push_back(UnderInterruptLock() ? "release with interrupts disabled" : "release");
  }
  void InitPlayer(std::span<const std::uint8_t>, std::span<const std::uint8_t>) override {
    calls.push_back("init");
  }
  void ResetPlayer() override { calls.push_back("reset"); }
  void StartSubsong(std::uint16_t subsong) override {
    calls.push_back("start " + std::to_string(subsong));
  }
  void AdvancePlayer() override { ++advances; }
  void SetPlayerAttenuation(std::uint8_t low, std::uint8_t high, std::uint8_t first_high) override {
    calls.push_back("attenuate " + std::to_string(low) + " " + std::to_string(high) + " " +
                    std::to_string(first_high));
  }

  std::vector<std::string> calls;
  int advances = 0;
  // The Pc's interrupt lock (Pc::DisableInterrupts().mutex()), or null.
  std::recursive_mutex* interrupt_lock = nullptr;

 private:
  // Whether some thread holds the lock; the lock is recursive, so only another
  // thread can tell.
  bool UnderInterruptLock() const {
    if (interrupt_lock == nullptr) return false;
    bool held = false;
    std::thread([&] {
      held = !interrupt_lock->try_lock();
      if (!held) interrupt_lock->unlock();
    }).join();
    return held;
  }

  bool card_;
};

}  // namespace kvt8::music
